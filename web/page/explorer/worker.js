// A worker's whole script after the module's (which defines
// createExplorerModule): it takes the compiled WebAssembly first, then
// ranges of pixel columns to render, one at a time, and hands each range's
// columns back in a transferred buffer.
/* global createExplorerModule */
import { explorerModule } from "./module.js";

let module = null;
const waiting = [];

function serve(job) {
  const problem = module.loadView(job.json);
  const out = problem === null ? module.render(job.type, job.x0, job.x1, job.mark)
                               : { status: 2, message: problem, left: job.x0, right: job.x0, overflowed: 0,
                                   failure: null, pixels: new Uint8Array(0) };
  self.postMessage({ job: job.id, ...out }, [out.pixels.buffer]);
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.wasm) {
    explorerModule(createExplorerModule, message.wasm).then((made) => {
      module = made;
      self.postMessage({ ready: true });
      waiting.splice(0).forEach(serve);
    });
  } else if (module === null) {
    waiting.push(message);
  } else {
    serve(message);
  }
};
