/*
 * Registers the handler for commands sent to a local queue. Each command runs through
 * RunQueueCommand in the queue's own root, and the PPD updates of an accepted outcome are then
 * applied to the queue's PPD.
 */
#include "serverlink/LocalQueueLink.h"

#include "platform/LocalQueues.h"
#include "queue/QueueCommands.h"

void InstallLocalQueueCommands() {
  SetLocalQueueCommandHandler([](const LocalQueueCommand& command) {
    QueueCommandContext ctx{command.root, command.ppdPath, command.queueName, command.user};
    // A local queue lives under its user's own root: he is its administrator.
    ctx.queueAdmin = true;
    QueueCommandOutcome outcome = RunQueueCommand(ctx, command.title, command.body);
    LocalQueueCommandResult result{outcome.accepted, outcome.message};
    std::string error;
    // PPD updates are applied only for an accepted outcome that has some. If they fail, the result
    // turns into a refusal with the error appended to the message.
    if (outcome.accepted && !outcome.ppdUpdates.empty() &&
        !ApplyPPDUpdates(command.ppdPath, outcome.ppdUpdates, &error)) {
      result = {false, outcome.message + "; the PPD was not updated: " + error};
    }
    return result;
  });
}
