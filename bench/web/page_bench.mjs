// The web page's figures: its weight, and the time from loading it to the
// complete logwide picture in headless Chromium, against the same sweep run
// natively by sweep-render. The page runs each of its module's builds in
// turn (the portable one as a browser without SIMD128 gets it), the SIMD128
// one (with the best kernel of its build) also with its rows one by one and
// with its columns computed in SIMD128 lanes (the integer kernel and the
// f64x2 one), and any other page
// given, so that every figure comes from the same browser under
// the same load: the runs are interleaved, one of each in turn.
//
//   node page_bench.mjs [REPETITIONS] [NAME=PAGE ...]
//
// Settings (environment): PD_PAGE, PD_SWEEP_RENDER, and those of
// web/tools/chromium.mjs. Prints one JSON object.
import { spawnSync } from "node:child_process";
import { readFileSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { gzipSync } from "node:zlib";

import { launchBrowser, serveFolder } from "../../web/tools/chromium.mjs";
import { median, round } from "./figures.mjs";

const pageFile = process.env.PD_PAGE;
const sweepRender = process.env.PD_SWEEP_RENDER;
const repetitions = Number(process.argv[2] ?? 15);
const others = process.argv.slice(3).map((arg) => {
  const at = arg.indexOf("=");
  return { name: arg.slice(0, at), file: path.resolve(arg.slice(at + 1)) };
});
if (!pageFile || !sweepRender || !(repetitions > 0) || others.some((o) => !o.name || !o.file)) {
  console.error("usage: PD_PAGE=... PD_SWEEP_RENDER=... PD_NODE_MODULES=... node page_bench.mjs [REPETITIONS] " +
                "[NAME=PAGE ...]");
  process.exit(2);
}


// Milliseconds from the start of navigation to the moment the page reports
// the complete picture (its status line changes then, which wakes the wait),
// and the page's own figures. withoutSimd128: the page sees an engine that
// refuses every SIMD128 function.
async function loadToPicture(browser, url, withoutSimd128) {
  const page = await browser.newPage();
  if (withoutSimd128)
    await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
  // A page built before it reported sweepMs gets the same figure from its
  // hooks: its module's factory is wrapped as the page's script defines it.
  await page.evaluateOnNewDocument(() => {
    Object.defineProperty(window, "createPeriodDiagrams", {
      configurable: true,
      get: () => undefined,
      set: (factory) => { Object.defineProperty(window, "createPeriodDiagrams", {
        configurable: true,
        writable: true,
        value: (settings) => {
          const hooks = settings.pdWeb;
          const { openCanvas, setState } = hooks;
          hooks.openCanvas = () => { window.pdOpenedAt = performance.now(); return openCanvas(); };
          hooks.setState = (s) => {
            if (s === "waiting" && window.pdSweepMs === undefined)
              window.pdSweepMs = performance.now() - window.pdOpenedAt;
            setState(s);
          };
          return factory(settings);
        },
      }); },
    });
  });
  await page.goto(url, { waitUntil: "domcontentloaded" });
  const handle = await page.waitForFunction(
    () => window.periodDiagrams?.state === "waiting" && performance.now(), { polling: "mutation", timeout: 120_000 });
  const ms = await handle.jsonValue();
  const ready = await page.evaluate(() => performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd);
  const { sweep, build } = await page.evaluate(() => ({ sweep: window.periodDiagrams.sweepMs ?? window.pdSweepMs,
                                                         build: window.periodDiagrams.build }));
  await page.close();
  return { ms, ready, sweep, build };
}

function nativeSweepMs() {
  const run = spawnSync(sweepRender, ["logwide", "--stats", "-o", path.join(tmpdir(), "pd-bench-logwide.png")],
                        { encoding: "utf8" });
  if (run.status !== 0)
    throw new Error(`sweep-render failed: ${run.stderr}`);
  return JSON.parse(run.stdout).wall_time_us / 1000;
}

const bytes = readFileSync(pageFile);
const sites = new Map();
const siteOf = async (file) => {
  if (!sites.has(path.dirname(file)))
    sites.set(path.dirname(file), await serveFolder(path.dirname(file)));
  return `${sites.get(path.dirname(file)).url.replace(/\/[^/]*$/, "")}/${path.basename(file)}?program=logwide`;
};
const pageUrl = await siteOf(path.resolve(pageFile));
const variants = [
  { name: "page", url: pageUrl, withoutSimd128: false },
  { name: "page, rows (kernel=scalar)", url: `${pageUrl}&kernel=scalar`, withoutSimd128: false },
  { name: "page, columns in SIMD128 lanes", url: `${pageUrl}&kernel=wasm_simd128`, withoutSimd128: false },
  { name: "page, columns in f64x2 lanes", url: `${pageUrl}&kernel=wasm_f64x2`, withoutSimd128: false },
  { name: "page without SIMD128", url: pageUrl, withoutSimd128: true },
  ...await Promise.all(others.map(async (o) => ({ name: o.name, url: await siteOf(o.file), withoutSimd128: false }))),
];
const { browser, close } = await launchBrowser();
try {
  for (const v of variants)
    await loadToPicture(browser, v.url, v.withoutSimd128);  // warm-up: the browser's own start
  const runs = variants.map(() => []);
  for (let i = 0; i < repetitions; ++i)
    for (const [at, v] of variants.entries())
      runs[at].push(await loadToPicture(browser, v.url, v.withoutSimd128));
  const native = Array.from({ length: repetitions }, nativeSweepMs);
  console.log(JSON.stringify({
    page_bytes: statSync(pageFile).size,
    page_gzip_bytes: gzipSync(bytes, { level: 9 }).length,
    page_budget_bytes: 400 * 1024,
    repetitions,
    runs: Object.fromEntries(variants.map((v, at) => [v.name, {
      build: runs[at][0].build ?? null,
      load_to_complete_logwide_ms: { median: round(median(runs[at].map((r) => r.ms))),
                                     min: round(Math.min(...runs[at].map((r) => r.ms))),
                                     max: round(Math.max(...runs[at].map((r) => r.ms))) },
      dom_content_loaded_ms: round(median(runs[at].map((r) => r.ready))),
      sweep_ms: runs[at].every((r) => typeof r.sweep === "number") ? round(median(runs[at].map((r) => r.sweep))) : null,
    }])),
    native_logwide_sweep_ms: round(median(native)),
  }, null, 2));
} finally {
  await close();
  for (const site of sites.values())
    await site.close();
}
