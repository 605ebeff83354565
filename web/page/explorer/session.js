// The page's loop around the session: every command goes to the session,
// and after every session call and delivered range the page shows what the
// session now says (the text, the panels, the overlay, the address) and
// hands over the files it saved.
import { saveFiles } from "./files.js";
import { guarded } from "./guard.js";
import { clearPageMessage, showHelpPanel, showOrbitPanel, showStatus, showTicks } from "./panels.js";
import { noteComparison, showComposed } from "./picture.js";
import { explorerState, hooks, page } from "./shared.js";

let refreshQueued = false;
let lastStatus = "";
let shownJson = "";
let lastOrbit = "";

// Every command goes to the session, which starts from the held view's
// region if one is shown.
export function command(call) {
  if (!page.main)
    return;
  clearPageMessage();
  guarded(() => {
    if (page.heldView) {
      const { width, height } = page.heldView;
      page.heldView = null;
      page.main.resize(width, height);
    }
    call();
    refresh();
  });
}

// A session call that changes no view (the pointer), without taking a
// held view over.
export function pointerCall(call) {
  if (page.heldView || !page.main)
    return;
  guarded(call);
  queueRefresh();
}

export function queueRefresh() {
  if (refreshQueued)
    return;
  refreshQueued = true;
  requestAnimationFrame(() => { refreshQueued = false; if (page.main) guarded(refresh); });
}

// The view the address and the axes show next is whatever the session
// shows, from the first refresh on.
export function forgetShownView() { shownJson = ""; }

export function refresh() {
  const { main } = page;
  if (page.heldView)
    return;
  const busy = main.update();
  const status = main.status();
  const joined = JSON.stringify(status);
  if (joined !== lastStatus) {
    lastStatus = joined;
    showStatus(status);
    // A comparison's count changes its line.
    noteComparison(busy ? null : main.overlay());
  }
  showHelpPanel(main.helpText());
  const orbit = main.orbitText();
  if (orbit !== lastOrbit) {
    lastOrbit = orbit;
    explorerState.orbit = main.orbitExplanation();
    showOrbitPanel(main.orbitLines(), main.orbitPixel());
  }
  showComposed(busy);
  showTicks((scale) => main.axisTicks(scale));
  saveFiles();
  const json = main.sessionView();
  if (json && json !== shownJson) {
    shownJson = json;
    hooks.showNewView(json);
  }
  explorerState.state = busy ? "rendering" : "idle";
}
