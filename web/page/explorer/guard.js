// Calls into the module, guarded: a failure inside one shows its message and
// starts the page again on logwide's region.
import { showMessage } from "./panels.js";
import { explorerState, page } from "./shared.js";

// Runs call, which calls into the module; a failure inside it (an
// exception, the module's abort, memory it cannot have) is shown, the state
// is "error", and the page starts again on logwide's region with a new
// instance of the module.
export function guarded(call) {
  try {
    return call();
  } catch (error) {
    fail(error);
    return undefined;
  }
}

export function fail(error) {
  explorerState.state = "error";
  showMessage(`The explorer failed (${error?.message ?? error}); it starts again on logwide's region.`);
  const restart = page.restart;
  page.restart = null;
  page.main = null;
  restart?.();
}
