#pragma once
// Fills the seams the lower modules left for the account: what forgetting the writing memory asks
// of it (statistics reset, signals forgotten, the account's profile copy marked for deletion, a
// sync pass soon after), the memory's distillation call to the service, the rules' sync scheduler
// and the team rules the rules editor shows. Called once at start-up (and by self-tests).
namespace scrivlet::Account {
void installMemoryHooks();
// The memory's distillation seam alone: the install token and the authorised service call.
void installDistillation();
}
