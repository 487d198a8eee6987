#pragma once
// Installs the account's side of what forgetting the writing memory asks for. Called at start-up
// (and by self-tests) once the account module is in use.
namespace scrivlet::Account {
void installMemoryHooks();
}
