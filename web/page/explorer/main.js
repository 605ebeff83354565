// The page's explorer: views of either map at the device-pixel size of the
// diagram's box, rendered exactly by the explorer's module in one Web Worker
// per core, each worker with its own instance of the module, taking ranges
// of pixel columns and handing the finished columns back in transferred
// buffers; the page's own instance runs the explorer's session, which turns
// the page's events into views.
//
// The module's script and its WebAssembly (gzip, then base64) are in the
// page, with the workers' script; the WebAssembly is compiled once and
// shared with the workers.
/* global compilePackedWasm */
import { guarded } from "./guard.js";
import { open, showNewView, watchHistory } from "./history.js";
import { noteBoxSize, showPresetButtons, watchInput } from "./input.js";
import { explorerModule } from "./module.js";
import { foldIntroduction, showMessage } from "./panels.js";
import { abandonRenders, boxSize, pictureService, setPalette } from "./picture.js";
import { Pool } from "./pool.js";
import { $, explorerState, hooks, page, startupStep, workerCount } from "./shared.js";
import { forgetShownView, queueRefresh, refresh } from "./session.js";

// The calls up the modules' order: the pictures refresh the session, the
// session shows its new views in the address.
Object.assign(hooks, { refresh, queueRefresh, showNewView });

// The module is compiled once, while the workers start; each worker and
// the page then make their instances of it at the same time, before the
// first render.
async function start() {
  try {
    const moduleScript = $("explorer-module").textContent;
    // compilePackedWasm: web/page/load_module.js, which the page runs first.
    const compiling = compilePackedWasm($("explorer-wasm").textContent.trim());
    page.pool = new Pool(`${moduleScript}\n${$("explorer-worker").textContent}`, compiling, workerCount, showMessage);
    page.pool.onAllReady = () => startupStep("workers");
    // The module's script defines createExplorerModule.
    const createModule = new Function(`${moduleScript}\nreturn createExplorerModule;`)();
    const wasm = await compiling;
    startupStep("compiled");
    const main = await explorerModule(createModule, wasm, pictureService);
    startupStep("session");
    page.main = main;
    page.restart = () => restart(createModule, wasm);
    setPalette(main.palette());
    showPresetButtons(main.presetNames());
    noteBoxSize();
    open(typeof window.history.state?.depth === "number" ? window.history.state.depth : 0);
  } catch (error) {
    showMessage(`The explorer cannot start: ${error}`);
  }
}

// After a failure inside the module: a new instance, on logwide's region.
async function restart(createModule, wasm) {
  abandonRenders();
  page.heldView = null;
  try {
    page.main = await explorerModule(createModule, wasm, pictureService);
  } catch (error) {
    showMessage(`The explorer cannot start again: ${error}`);
    return;
  }
  forgetShownView();
  guarded(() => {
    page.main.startPreset(0, ...boxSize());
    refresh();
    // Once more after another failure; not in a loop of failures.
    page.restart = () => restart(createModule, wasm);
  });
}

if (document.body.classList.contains("explorer")) {
  window.periodDiagrams.explorer = explorerState;
  foldIntroduction();
  watchHistory();
  watchInput();
  start();
}
