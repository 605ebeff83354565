// The page's explorer at speed: logwide's region at 1920 x 1080, rendered
// by the page's workers in headless Chromium. Two figures: the first render
// after loading the page (from the start of navigation, the module's
// compilation and the workers' start included), and the renders after it,
// each a new view of the same region (the preset chosen again), timed by
// the page from the picture's submission to its last column.
//
//   node explorer_bench.mjs [REPETITIONS]
//
// Settings (environment): PD_PAGE, PD_SWEEP_RENDER, and those of
// web/tools/chromium.mjs. Prints one JSON object.
import { spawnSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

import { launchBrowser, serveFolder } from "../../web/tools/chromium.mjs";
import { median, round } from "./figures.mjs";

const pageFile = process.env.PD_PAGE;
const sweepRender = process.env.PD_SWEEP_RENDER;
const repetitions = Number(process.argv[2] ?? 15);
if (!pageFile || !sweepRender || !(repetitions > 0)) {
  console.error("usage: PD_PAGE=... PD_SWEEP_RENDER=... PD_NODE_MODULES=... node explorer_bench.mjs [REPETITIONS]");
  process.exit(2);
}

const figures = (values) => ({ median: round(median(values)), min: round(Math.min(...values)),
                               max: round(Math.max(...values)) });

// Logwide's region as a view file at 1920 x 1080.
const viewFile = path.join(tmpdir(), "pd-explorer-bench.json");
const made = spawnSync(sweepRender, ["--region", "logistic", "--param=-5:7.8", "--start=-1:2", "--size", "1920x1080",
                                     "--save-view", viewFile], { encoding: "utf8" });
if (made.status !== 0)
  throw new Error(`sweep-render failed: ${made.stderr}`);
const hash = `#view=${encodeURIComponent(JSON.stringify(JSON.parse(readFileSync(viewFile, "utf8"))))}`;

const idle = (page) => page.waitForFunction(() => window.periodDiagrams?.explorer?.state === "idle",
                                            { polling: "mutation", timeout: 120_000 });

async function run(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900, deviceScaleFactor: 1 });
  await page.goto(url, { waitUntil: "domcontentloaded" });
  await idle(page);
  const first = await page.evaluate(() => window.periodDiagrams.explorer.firstRenderMs);
  const startup = await page.evaluate(() => window.periodDiagrams.explorer.startup);
  const workers = await page.evaluate(() => window.periodDiagrams.explorer.workers);
  const again = [];
  for (let i = 0; i < repetitions; ++i) {
    await page.focus("#explorer-diagram");
    await page.keyboard.press("2");  // logzoom's region, then logwide's again
    await idle(page);
    await page.keyboard.press("1");
    await page.waitForFunction(() => window.periodDiagrams.explorer.view?.reading?.param?.[0] === "-5",
                               { polling: "mutation", timeout: 120_000 });
    await idle(page);
    again.push(await page.evaluate(() => window.periodDiagrams.explorer.renderMs));
  }
  const view = await page.evaluate(() => window.periodDiagrams.explorer.view);
  await page.close();
  return { first, startup, again, workers, size: `${view.width}x${view.height}` };
}

const site = await serveFolder(path.dirname(path.resolve(pageFile)));
const { browser, close } = await launchBrowser();
try {
  const url = `${site.url}${path.basename(pageFile)}`;
  await run(browser, `${url}${hash}`);  // warm-up: the browser's own start
  const firsts = [];
  const results = {};
  for (const workers of [null, 1]) {
    const query = workers ? `?workers=${workers}` : "";
    const runs = [];
    for (let i = 0; i < 3; ++i)
      runs.push(await run(browser, `${url}${query}${hash}`));
    results[workers ? "1 worker" : "every core"] = {
      workers: runs[0].workers,
      size: runs[0].size,
      first_render_after_load_ms: figures(runs.map((r) => r.first)),
      first_render_after_navigation_ms: figures(runs.map((r) => r.startup.script + r.first)),
      // The first render's steps, from the page's start (medians).
      startup_ms: Object.fromEntries(["script", "compiled", "session", "workers", "firstRange"].map(
        (step) => [step, round(median(runs.map((r) => r.startup[step])))])),
      render_ms: figures(runs.flatMap((r) => r.again)),
    };
    firsts.push(...runs.map((r) => r.first));
  }
  const native = spawnSync(sweepRender, ["--view", viewFile, "--stats", "-o", path.join(tmpdir(), "pd-explorer-bench.png")],
                           { encoding: "utf8" });
  console.log(JSON.stringify({
    view: "logwide's region (param -5 .. 7.8, start -1 .. 2), 1920 x 1080",
    repetitions,
    runs: results,
    native_render_ms: native.status === 0 ? round(JSON.parse(native.stdout).render_ms) : null,
  }, null, 2));
} finally {
  await close();
  await site.close();
}
