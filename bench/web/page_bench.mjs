// The web page's figures: its weight, and the time from loading it to the
// complete logwide picture in headless Chromium, against the same sweep run
// natively by sweep-render.
//
//   node page_bench.mjs [REPETITIONS]
//
// Settings (environment): PD_PAGE, PD_SWEEP_RENDER, and those of
// web/tools/chromium.mjs. Prints one JSON object.
import { spawnSync } from "node:child_process";
import { readFileSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { gzipSync } from "node:zlib";

import { launchBrowser, serveFolder } from "../../web/tools/chromium.mjs";

const pageFile = process.env.PD_PAGE;
const sweepRender = process.env.PD_SWEEP_RENDER;
const repetitions = Number(process.argv[2] ?? 15);
if (!pageFile || !sweepRender || !(repetitions > 0)) {
  console.error("usage: PD_PAGE=... PD_SWEEP_RENDER=... PD_NODE_MODULES=... node page_bench.mjs [REPETITIONS]");
  process.exit(2);
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const round = (ms) => Math.round(ms * 10) / 10;

// Milliseconds from the start of navigation to the moment the page reports
// the complete picture (its status line changes then, which wakes the wait).
async function loadToPicture(browser, url) {
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: "domcontentloaded" });
  const handle = await page.waitForFunction(
    () => window.periodDiagrams?.state === "waiting" && performance.now(), { polling: "mutation", timeout: 120_000 });
  const ms = await handle.jsonValue();
  const ready = await page.evaluate(() => performance.getEntriesByType("navigation")[0].domContentLoadedEventEnd);
  await page.close();
  return { ms, ready };
}

function nativeSweepMs() {
  const run = spawnSync(sweepRender, ["logwide", "--stats", "-o", path.join(tmpdir(), "pd-bench-logwide.png")],
                        { encoding: "utf8" });
  if (run.status !== 0)
    throw new Error(`sweep-render failed: ${run.stderr}`);
  return JSON.parse(run.stdout).wall_time_us / 1000;
}

const bytes = readFileSync(pageFile);
const site = await serveFolder(path.dirname(pageFile));
const { browser, close } = await launchBrowser();
try {
  const url = `${site.url}?program=logwide`;
  await loadToPicture(browser, url);  // warm-up: the browser's own start
  const runs = [];
  for (let i = 0; i < repetitions; ++i)
    runs.push(await loadToPicture(browser, url));
  const native = Array.from({ length: repetitions }, nativeSweepMs);
  console.log(JSON.stringify({
    page_bytes: statSync(pageFile).size,
    page_gzip_bytes: gzipSync(bytes, { level: 9 }).length,
    page_budget_bytes: 300 * 1024,
    repetitions,
    load_to_complete_logwide_ms: { median: round(median(runs.map((r) => r.ms))),
                                   min: round(Math.min(...runs.map((r) => r.ms))),
                                   max: round(Math.max(...runs.map((r) => r.ms))) },
    dom_content_loaded_ms: round(median(runs.map((r) => r.ready))),
    native_logwide_sweep_ms: round(median(native)),
  }, null, 2));
} finally {
  await close();
  await site.close();
}
