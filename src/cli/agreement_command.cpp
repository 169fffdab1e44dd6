// SPDX-License-Identifier: MIT
#include "cli/agreement_command.h"

#include <cstdio>
#include <string>

#include "cli/console_text.h"

namespace fluency {

// Runs the agreement, prints its summary and turns the outcome into an exit status; a failure goes
// to standard error and leaves the summary unprinted.
int runAgreementCommand(const AgreementOptions& options) {
  const AgreementSummary agreement = agreementOperation(options);
  if (agreement.failure) {
    writeText(stderr, "talvex-cli: " + *agreement.failure + "\n");
    return 2;
  }
  writeText(stdout, agreement.text);
  flushText(stdout);
  return allCompared(agreement) ? 0 : 1;
}

}  // namespace fluency
