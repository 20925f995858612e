#include "show/setup.h"

namespace show {
namespace {

SetupChoices choices;

}  // namespace

void StartSetupChoices() {
  choices = SetupChoices{};
}

const SetupChoices& Choices() {
  return choices;
}

void RunSetup() {
  // Until the dialogue is written: the Sound Blaster Pro at IRQ 5, port 220, the 486.
  choices.CardType = 6;
  choices.Irq = 5;
  choices.Speed = 60;
}

void PentiumPrompt() {}

}  // namespace show
