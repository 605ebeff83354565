// The workers, each with its own instance of the module, and the renders
// they share: a queue of ranges of pixel columns, each range handed to the
// next idle worker (a worker is idle once its instance is made, so the
// first render starts on the workers that are ready and the others join as
// they come). Ranges of an abandoned render are never started, and
// their results, still coming, are dropped. The picture does not depend on
// the number of workers.

export class Pool {
  // workerSource: the module's script and the worker's (worker.js); wasm:
  // the promise of the compiled module, handed to each worker once there,
  // so that the workers start while it compiles.
  constructor(workerSource, wasm, count, onFailure) {
    const url = URL.createObjectURL(new Blob([workerSource], { type: "text/javascript" }));
    this.idle = [];
    this.queue = [];
    this.running = new Map();  // job id -> { range, render }
    this.nextId = 1;
    this.starting = count;
    for (let i = 0; i < count; ++i) {
      const worker = new Worker(url);
      worker.onmessage = (event) => this.answer(worker, event.data);
      worker.onerror = (event) => onFailure(`a worker failed: ${event.message}`);
      wasm.then((compiled) => worker.postMessage({ wasm: compiled }), () => {});
    }
  }

  // Starts the ranges of a render; replaces whatever was queued.
  start(render) {
    this.queue = render.ranges.map((range) => ({ range, render }));
    this.dispatch();
  }

  cancel() { this.queue = []; }

  dispatch() {
    while (this.idle.length > 0 && this.queue.length > 0) {
      const worker = this.idle.pop();
      const item = this.queue.shift();
      const id = this.nextId++;
      this.running.set(id, item);
      worker.postMessage({ id, json: item.render.json, type: item.render.type, mark: item.render.mark,
                           x0: item.range[0], x1: item.range[1] });
    }
  }

  answer(worker, message) {
    if (message.ready) {
      if (--this.starting === 0)
        this.onAllReady?.();
      this.idle.push(worker);
      this.dispatch();
      return;
    }
    const item = this.running.get(message.job);
    this.running.delete(message.job);
    this.idle.push(worker);
    this.dispatch();
    if (item && !item.render.abandoned)
      item.render.take({ ...message, range: item.range });
  }
}

// One render of a view file's JSON in one number type (0: Real48, 1: the
// browser's double), width x height pixels: its ranges and the first
// failure in sweep order; with mark, orbits that leave the range of Real48
// are marked and counted instead. onRange sees each range's answer as it
// comes; done resolves once every range has come.
export class Render {
  // rangeColumns: how wide a range is, or null for a few ranges a worker.
  constructor({ json, type, mark, width, height, splits, workers, rangeColumns, onRange }) {
    this.json = json;
    this.type = type;
    this.mark = mark;
    this.overflowed = 0;
    this.width = width;
    this.height = height;
    this.onRange = onRange;
    this.abandoned = false;
    this.failure = null;
    this.problem = "";
    const count = rangeColumns ? Math.ceil(width / rangeColumns)
                               : Math.max(1, Math.min(Math.ceil(width / 8), workers * 4));
    this.ranges = splits ? columnRanges(width, count, rangeColumns) : [[0, width]];
    this.left = this.ranges.length;
    this.done = new Promise((resolve) => { this.finish = resolve; });
  }

  take(answer) {
    this.overflowed += answer.overflowed ?? 0;
    if (answer.status === 1) {
      const { column, row } = answer.failure;
      const f = this.failure;
      if (f === null || column < f.column || (column === f.column && row < f.row))
        this.failure = { column, row, message: answer.message };
    } else if (answer.status === 2) {
      this.problem = answer.message;
    }
    this.onRange(this, answer);
    if (--this.left === 0)
      this.finish(this);
  }
}

// [x0, x1) of count ranges of columns of about the same width (or of
// columns each, the last one the rest), from the left, none empty. Several
// ranges a worker, so the work is shared out evenly and the picture grows
// from the left; each range's first column costs one column more (its row
// before), so ranges stay some columns wide.
function columnRanges(width, count, columns) {
  const ranges = [];
  for (let k = 0; k < count; ++k) {
    const x0 = columns ? k * columns : Math.floor(width * k / count);
    const x1 = columns ? Math.min(width, x0 + columns) : Math.floor(width * (k + 1) / count);
    if (x1 > x0)
      ranges.push([x0, x1]);
  }
  return ranges;
}
