// A worker's whole script after the module's (which defines
// createExplorerModule): it takes the compiled WebAssembly first, then
// ranges of pixel columns to render, one at a time, and hands each range's
// columns back in a transferred buffer.
/* global createExplorerModule */
import { explorerModule } from "./module.js";

let module = null;
let wasm = null;
const waiting = [];

const nothing = (job, message) => ({ status: 2, message, left: job.x0, right: job.x0, overflowed: 0, failure: null,
                                     pixels: new Uint8Array(0) });

// A failure inside the module (an exception, its abort, memory it cannot
// have) ends the range with its message, and the worker goes on with a new
// instance.
function serve(job) {
  let out;
  try {
    const problem = module.loadView(job.json);
    out = problem === null ? module.render(job.type, job.x0, job.x1, job.mark) : nothing(job, problem);
  } catch (error) {
    out = nothing(job, `a worker failed: ${error?.message ?? error}`);
    module = null;
    explorerModule(createExplorerModule, wasm).then(ready);
  }
  self.postMessage({ job: job.id, ...out }, [out.pixels.buffer]);
}

function ready(made) {
  module = made;
  waiting.splice(0).forEach(serve);
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.wasm) {
    wasm = message.wasm;
    explorerModule(createExplorerModule, wasm).then((made) => {
      self.postMessage({ ready: true });
      ready(made);
    });
  } else if (module === null) {
    waiting.push(message);
  } else {
    serve(message);
  }
};
