// The web page as a user meets it, in a real browser: headless Chromium
// driven by puppeteer-core, the page served from a static host on the
// loopback interface or opened as a file. Pictures are read from the canvas
// and held pixel for pixel against sweep-render's, endings against the
// native build's.
//
//   node page_test.mjs --list     the names of the cases
//   node page_test.mjs CASE       runs one case: exit status 0 passed, 1
//                                 failed, 77 skipped (no browser)
//
// Settings (environment): PD_PAGE (the page), PD_TEST_PAGE (the page with
// the test programs), PD_SWEEP_RENDER, PD_NATIVE_RUN (web-native-run),
// PD_NATIVE_EXPLORER (web-native-explorer), PD_WORK_DIR (where each case
// keeps its files), and those of
// web/tools/chromium.mjs.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { chromiumPath, hasChromium, launchBrowser, serveFolder } from "../../web/tools/chromium.mjs";
import { readPng } from "./png.mjs";

const width = 640;
const height = 480;
const labelStrip = { left: 0, top: 470, right: 200, bottom: 479 };
const nowhere = { left: 0, top: 0, right: -1, bottom: -1 };

// Bounds on every wait, in milliseconds.
const pictureLimit = 120_000;  // from loading the page to the complete picture
const exitLimit = 10_000;      // from the last key to the end

/*----------------------------------------------------------------------------
| Pictures: RGBA bytes, width x height.
*----------------------------------------------------------------------------*/

const inside = (area, x, y) => x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
const rgbAt = (picture, x, y) => {
  const i = (y * picture.width + x) * 4;
  return [picture.rgba[i], picture.rgba[i + 1], picture.rgba[i + 2]];
};
const sameAt = (a, b, x, y) => rgbAt(a, x, y).every((v, c) => v === rgbAt(b, x, y)[c]);
const blankAt = (picture, x, y) => rgbAt(picture, x, y).every((v) => v === 0);
const hex = (rgb) => "#" + rgb.map((v) => v.toString(16).padStart(2, "0")).join("");

// "" when actual equals expected outside skip, otherwise what differs.
function difference(expected, actual, skip = nowhere) {
  if (expected.width !== actual.width || expected.height !== actual.height)
    return `size ${actual.width} x ${actual.height}, expected ${expected.width} x ${expected.height}`;
  let count = 0;
  let first = "";
  for (let y = 0; y < expected.height; ++y) {
    for (let x = 0; x < expected.width; ++x) {
      if (inside(skip, x, y) || sameAt(expected, actual, x, y))
        continue;
      if (count++ === 0)
        first = `(${x}, ${y}) is ${hex(rgbAt(actual, x, y))}, expected ${hex(rgbAt(expected, x, y))}`;
    }
  }
  return count === 0 ? "" : `${count} pixels differ, the first ${first}`;
}

// "" when every drawn pixel of shown outside skip is the complete picture's.
function notPartOf(full, shown, skip) {
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x)
      if (!inside(skip, x, y) && !blankAt(shown, x, y) && !sameAt(full, shown, x, y))
        return `(${x}, ${y}) is ${hex(rgbAt(shown, x, y))}, the complete picture has ${hex(rgbAt(full, x, y))}`;
  return "";
}

// The first column, from the left, where shown falls short of full outside
// the label strip; width when it falls short nowhere.
function firstUnfinishedColumn(full, shown) {
  for (let x = 0; x < width; ++x)
    for (let y = 0; y < height; ++y)
      if (!inside(labelStrip, x, y) && !sameAt(full, shown, x, y))
        return x;
  return width;
}

function hasDrawing(picture, area) {
  for (let y = area.top; y <= area.bottom; ++y)
    for (let x = area.left; x <= area.right; ++x)
      if (!blankAt(picture, x, y))
        return true;
  return false;
}

function crop(picture, area) {
  const w = area.right - area.left + 1;
  const h = area.bottom - area.top + 1;
  const rgba = new Uint8Array(w * h * 4);
  for (let y = 0; y < h; ++y) {
    const from = ((area.top + y) * picture.width + area.left) * 4;
    rgba.set(picture.rgba.subarray(from, from + w * 4), y * w * 4);
  }
  return { width: w, height: h, rgba };
}

function savePicture(picture, file) {  // as a binary PPM
  const head = Buffer.from(`P6\n${picture.width} ${picture.height}\n255\n`, "latin1");
  const body = Buffer.alloc(picture.width * picture.height * 3);
  for (let i = 0; i < picture.width * picture.height; ++i)
    picture.rgba.subarray(i * 4, i * 4 + 3).forEach((v, c) => { body[i * 3 + c] = v; });
  writeFileSync(file, Buffer.concat([head, body]));
}

/*----------------------------------------------------------------------------
| The native side: sweep-render's pictures and figures, web-native-run's
| endings.
*----------------------------------------------------------------------------*/

function setting(name) {
  const value = process.env[name];
  if (!value)
    throw new Error(`${name} is not set`);
  return value;
}

let workDir = "";

function sweepRender(args) {
  const run = spawnSync(setting("PD_SWEEP_RENDER"), args, { cwd: workDir, encoding: "utf8" });
  if (run.status !== 0)
    throw new Error(`sweep-render ${args.join(" ")} failed: ${run.stderr}`);
  return run.stdout;
}

// The picture sweep-render draws: the complete one, or the one left when a
// key is first seen at keyboard poll keyAtPoll.
function rendered(program, keyAtPoll = 0) {
  const file = path.join(workDir, keyAtPoll ? `${program}-key-at-${keyAtPoll}.png` : `${program}.png`);
  sweepRender([program, "-o", file, ...(keyAtPoll ? ["--key-at-poll", String(keyAtPoll)] : [])]);
  return readPng(file);
}

function rowsPerColumn(program) {
  return JSON.parse(sweepRender([program, "--stats", "-o", path.join(workDir, `${program}-stats.png`)]))
    .rows_per_column;
}

/*----------------------------------------------------------------------------
| The page.
*----------------------------------------------------------------------------*/

// Opens url in a new tab; resolves once the page's script has run, which
// starts the program and gives the canvas the keyboard. withoutSimd128: the
// page meets an engine that refuses every SIMD128 function, as a browser
// without SIMD128 does.
async function openPage(browser, url, { withoutSimd128 = false } = {}) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.problems = problems;
  if (withoutSimd128)
    await page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; });
  await page.goto(url, { waitUntil: "domcontentloaded" });
  return page;
}

async function waitForState(page, states, limit) {
  try {
    await page.waitForFunction((wanted) => wanted.includes(window.periodDiagrams?.state), { timeout: limit, polling: 10 },
                               states);
  } catch {
    const now = await page.evaluate(() => JSON.stringify(window.periodDiagrams)).catch(() => "no page");
    throw new Error(`not ${states.join(" or ")} within ${limit} ms (the page: ${now}; its errors: ` +
                    `${page.problems.join("; ") || "none"})`);
  }
}

async function canvasPicture(page, id = "screen") {
  const { w, h, base64 } = await page.evaluate((canvasId) => {
    const canvas = document.getElementById(canvasId);
    const bytes = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { w: canvas.width, h: canvas.height, base64: btoa(text) };
  }, id);
  return { width: w, height: h, rgba: new Uint8Array(Buffer.from(base64, "base64")) };
}

async function ending(page) {
  return page.evaluate(() => ({ exitCode: window.periodDiagrams.exitCode, console: window.periodDiagrams.console }));
}

// Presses a chord: the modifiers down, the last key pressed, the modifiers up.
async function press(page, chord) {
  const modifiers = chord.slice(0, -1);
  for (const key of modifiers)
    await page.keyboard.down(key);
  await page.keyboard.press(chord.at(-1));
  for (const key of modifiers.reverse())
    await page.keyboard.up(key);
}

async function expectEnd(page, exitCode, consoleText) {
  await waitForState(page, ["ended"], exitLimit);
  assert.deepEqual(await ending(page), { exitCode, console: consoleText });
  // The page shows both.
  const shown = await page.evaluate(() => ({ console: document.getElementById("console").value,
                                             status: document.getElementById("status").textContent }));
  assert.equal(shown.console, consoleText);
  assert.match(shown.status, new RegExp(`exit code ${exitCode}\\b`));
}

/*----------------------------------------------------------------------------
| The cases.
*----------------------------------------------------------------------------*/

const cases = new Map();
const define = (name, run) => cases.set(name, run);

// A whole run: the complete picture, then a key (a different kind for each
// program) ends the program. The page runs the module's build for SIMD128
// unless the browser lacks it (options as for openPage).
async function wholeRun(browser, url, program, chord, options = {}) {
  const expected = rendered(program);
  const page = await openPage(browser, url, options);
  await waitForState(page, ["waiting"], pictureLimit);
  assert.equal(await page.evaluate(() => window.periodDiagrams.build), options.withoutSimd128 ? "portable" : "simd128");
  const shown = await canvasPicture(page);
  if (difference(expected, shown) !== "")
    savePicture(shown, path.join(workDir, "last-canvas.ppm"));
  assert.equal(difference(expected, shown), "", "the canvas against sweep-render's picture");
  assert.equal(await page.evaluate(() => window.periodDiagrams.program), program);
  await press(page, chord);
  await expectEnd(page, 0, "");
}

const wholeRunKeys = [
  ["logwide", ["Space"]],
  ["logzoom", ["Enter"]],
  ["quadwide", ["F1"]],
  ["quadzoom", ["Escape"]],
  ["logfine8", ["Shift", "KeyX"]],
  ["logfine16", ["ArrowUp"]],
];
for (const [program, chord] of wholeRunKeys) {
  define(`whole_run/${program}`, async ({ browser, site }) =>
    wholeRun(browser, `${site.url}?program=${program}`, program, chord));
}

// The same pictures with each column's orbits computed ahead in SIMD128
// lanes, and from the portable build, which a browser without SIMD128 runs.
for (const [program, chord] of wholeRunKeys) {
  define(`simd128_lanes/${program}`, async ({ browser, site }) =>
    wholeRun(browser, `${site.url}?program=${program}&kernel=wasm_simd128`, program, chord));
  define(`portable_build/${program}`, async ({ browser, site }) =>
    wholeRun(browser, `${site.url}?program=${program}`, program, chord, { withoutSimd128: true }));
}

// The portable build has no SIMD128 lanes to offer, and says so.
define("portable_build_without_simd128_lanes", async ({ browser, site }) => {
  const page = await openPage(browser, `${site.url}?program=logwide&kernel=wasm_simd128`, { withoutSimd128: true });
  await expectEnd(page, 2, "kernel=wasm_simd128: no such kernel (one of scalar)\n");
  assert.equal(await page.evaluate(() => window.periodDiagrams.build), "portable");
});

// Opened as a file, with no server at all.
define("file_url/logwide", async ({ browser }) =>
  wholeRun(browser, `${pathToFileURL(setting("PD_PAGE")).href}?program=logwide`, "logwide", ["KeyQ"]));

// Runs the program and presses a key at once; returns the last picture, or
// null when the sweep was complete before the key came. A key pressed while
// the program is still starting waits for it, as a PC's keyboard buffer
// keeps keys typed before a program starts.
async function stoppedEarly(browser, url, full, chord, exitCode, consoleText) {
  const page = await openPage(browser, url);
  await press(page, chord);
  await expectEnd(page, exitCode, consoleText);
  const shown = await canvasPicture(page);
  await page.close();
  return firstUnfinishedColumn(full, shown) === width ? null : shown;
}

// The key goes in a few milliseconds into a sweep that takes well over a
// hundred of them; on a busy machine it can come too late, after the last
// column. Then the run is repeated, a bounded number of times.
const attempts = 5;

async function stopEarly(browser, url, full, chord, exitCode, consoleText) {
  for (let attempt = 0; attempt < attempts; ++attempt) {
    const shown = await stoppedEarly(browser, url, full, chord, exitCode, consoleText);
    if (shown)
      return shown;
  }
  assert.fail(`the whole picture was drawn in each of ${attempts} runs`);
}

// A key during the sweep stops it after the current row, with that column's
// label.
for (const [program] of wholeRunKeys) {
  define(`early_key/${program}`, async ({ browser, site }) => {
    const full = rendered(program);
    const shown = await stopEarly(browser, `${site.url}?program=${program}`, full, ["KeyA"], 0, "");
    savePicture(shown, path.join(workDir, "last-canvas.ppm"));
    const stop = firstUnfinishedColumn(full, shown);

    // Columns before the stop are complete, the stop column is on its way to
    // its final pixels, the columns after it are blank.
    assert.equal(notPartOf(full, shown, labelStrip), "");
    assert.ok(!hasDrawing(shown, { left: stop + 1, top: 0, right: width - 1, bottom: labelStrip.top - 1 }),
              `drawing after column ${stop}`);

    // The label is that column's. Every column of the complete pictures has
    // some drawing, so the sweep stopped in column `stop` or, when the rest of
    // the stop column is blank anyway, in the one before.
    const rows = rowsPerColumn(program);
    const firstPollOf = (column) => 1 + rows.slice(0, column).reduce((a, b) => a + b, 0);
    const label = crop(shown, labelStrip);
    const labelHere = crop(rendered(program, firstPollOf(stop)), labelStrip);
    if (stop === 0 || difference(labelHere, label) === "") {
      assert.equal(difference(labelHere, label), "", `label of column ${stop}`);
    } else {
      const labelBefore = crop(rendered(program, firstPollOf(stop - 1)), labelStrip);
      assert.equal(difference(labelBefore, label), "", `label of column ${stop} or ${stop - 1}`);
    }
  });
}

// Break requests: "^C" and exit code 255, during the sweep and at the final wait.
const breakCases = [
  { name: "ctrl_c_during_sweep", program: "logfine16", chord: ["Control", "KeyC"], during: true },
  { name: "ctrl_c_at_final_wait", program: "logwide", chord: ["Control", "KeyC"], during: false },
  { name: "ctrl_break_during_sweep", program: "quadwide", chord: ["Control", "Pause"], during: true },
  { name: "ctrl_break_at_final_wait", program: "logzoom", chord: ["Control", "Pause"], during: false },
];
for (const c of breakCases) {
  define(`break/${c.name}`, async ({ browser, site }) => {
    const url = `${site.url}?program=${c.program}`;
    const full = rendered(c.program);
    if (c.during) {
      const shown = await stopEarly(browser, url, full, c.chord, 255, "^C\n");
      assert.equal(notPartOf(full, shown, labelStrip), "");
      return;
    }
    const page = await openPage(browser, url);
    await waitForState(page, ["waiting"], pictureLimit);
    await press(page, c.chord);
    await expectEnd(page, 255, "^C\n");
    assert.equal(difference(full, await canvasPicture(page)), "", "the picture stays");
  });
}

// Run-time errors of the test page's variants: the page ends as the native
// build of the same variant does, line for line.
const errorCases = [
  { program: "checked-far-columns", code: 201 },   // after hundreds of columns
  { program: "checked-first-column", code: 201 },  // at the first pixel
];
for (const c of errorCases) {
  define(`run_time_error/${c.program}`, async ({ browser, testSite }) => {
    const native = spawnSync(setting("PD_NATIVE_RUN"), [c.program], { encoding: "utf8" });
    assert.equal(native.status, c.code, `the native run: ${native.stderr}`);
    assert.match(native.stderr, /^Runtime error \d{3} at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n$/);
    const page = await openPage(browser, `${testSite.url}?program=${c.program}`);
    await waitForState(page, ["ended"], pictureLimit);
    assert.deepEqual(await ending(page), { exitCode: native.status, console: native.stderr });
  });
}

define("unknown_program", async ({ browser, site }) => {
  const page = await openPage(browser, `${site.url}?program=logmedium`);
  await expectEnd(page, 2, "unknown program 'logmedium'\n");
});

// Choosing another program abandons the first run, mid-sweep or waiting: the picture
// is the second program's alone, and the address names it. Restart runs it
// again from the start.
define("chooser_and_restart", async ({ browser, site }) => {
  const full = rendered("quadzoom");
  const page = await openPage(browser, `${site.url}?program=logwide`);
  await waitForState(page, ["running", "waiting"], pictureLimit);
  await page.select("#program", "quadzoom");
  await waitForState(page, ["waiting"], pictureLimit);
  assert.equal(await page.evaluate(() => window.periodDiagrams.program), "quadzoom");
  assert.equal(new URL(page.url()).searchParams.get("program"), "quadzoom");
  assert.equal(difference(full, await canvasPicture(page)), "");

  await press(page, ["KeyQ"]);
  await expectEnd(page, 0, "");
  await page.click("#restart");
  // quadzoom's sweep can end within the click's round trip: the run is new
  // when it no longer reads as ended.
  assert.notEqual(await page.evaluate(() => window.periodDiagrams.state), "ended");
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen", "keys go to the canvas");
  await waitForState(page, ["waiting"], pictureLimit);
  assert.equal(difference(full, await canvasPicture(page)), "");
  await press(page, ["Enter"]);
  await expectEnd(page, 0, "");
});

// The choice of programs lists the programs' table, in its order (the
// names sweep-render knows; on the test page, its own table's), and the
// link to the programs opens the first.
define("program_choice", async ({ browser, site, testSite }) => {
  const unknown = spawnSync(setting("PD_SWEEP_RENDER"), ["logmedium"], { encoding: "utf8" });
  const [, known] = unknown.stderr.match(/\(one of ([^)]*)\)/) ?? [];
  assert.ok(known, `sweep-render's list of programs: ${unknown.stderr}`);
  const listed = spawnSync(setting("PD_NATIVE_RUN"), ["--list"], { encoding: "utf8" });
  assert.equal(listed.status, 0, listed.stderr);
  for (const [url, names] of [[site.url, known.split(", ")], [testSite.url, listed.stdout.trim().split("\n")]]) {
    const page = await openPage(browser, url);
    const shown = await page.evaluate(() => ({
      options: [...document.querySelectorAll("#program option")].map((o) => o.textContent),
      link: document.getElementById("to-programs").getAttribute("href"),
    }));
    assert.deepEqual(shown.options, names, url);
    assert.equal(shown.link, `?program=${names[0]}`, url);
    await page.close();
  }
});

// The canvas holds the screen at 640 x 480; the page shows it at the largest
// whole number of device pixels per screen pixel that fits, also after the
// window changes size.
define("whole_pixel_scale", async ({ browser, site }) => {
  const page = await openPage(browser, `${site.url}?program=logwide`);
  const viewports = [
    { width: 800, height: 700, deviceScaleFactor: 1, scale: 1 },
    { width: 1600, height: 1300, deviceScaleFactor: 1, scale: 2 },
    { width: 1100, height: 900, deviceScaleFactor: 2, scale: 3 },
  ];
  for (const viewport of viewports) {
    await page.setViewport(viewport);
    await page.waitForFunction((v) => {
      const box = document.getElementById("screen").getBoundingClientRect();
      return Math.round(box.width * v.deviceScaleFactor) === 640 * v.scale;
    }, { timeout: exitLimit, polling: 10 }, viewport).catch(() => {});
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      const box = canvas.getBoundingClientRect();
      return { width: canvas.width, height: canvas.height, boxWidth: box.width, boxHeight: box.height,
               rendering: getComputedStyle(canvas).imageRendering };
    });
    const label = `${viewport.width} x ${viewport.height} at ${viewport.deviceScaleFactor}`;
    assert.deepEqual([shown.width, shown.height], [640, 480], label);
    assert.deepEqual([shown.boxWidth * viewport.deviceScaleFactor, shown.boxHeight * viewport.deviceScaleFactor],
                     [640 * viewport.scale, 480 * viewport.scale], label);
    assert.equal(shown.rendering, "pixelated", label);
  }
});

// On a stage narrower than the screen's 640 CSS pixels (a small window, a
// phone) the canvas takes all the room its stage has, never wider than the
// viewport, still without smoothing; "Press a key" then ends the sweep as a
// key does.
define("small_screen_scale", async ({ browser, site }) => {
  for (const viewport of [{ width: 500, height: 400, deviceScaleFactor: 1 },
                          { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true }]) {
    const page = await browser.newPage();
    page.problems = [];
    page.on("pageerror", (error) => page.problems.push(String(error)));
    await page.setViewport(viewport);
    await page.goto(`${site.url}?program=logwide`, { waitUntil: "domcontentloaded" });
    await waitForState(page, ["waiting"], pictureLimit);
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById("screen");
      const stage = document.getElementById("stage");
      const box = canvas.getBoundingClientRect();
      return { width: box.width, height: box.height, right: box.right, pageWidth: document.documentElement.scrollWidth,
               room: Math.min(stage.clientWidth / 640, stage.clientHeight / 480),
               rendering: getComputedStyle(canvas).imageRendering };
    });
    const label = `${viewport.width} x ${viewport.height} at ${viewport.deviceScaleFactor}`;
    assert.ok(Math.abs(shown.width - 640 * shown.room) < 0.5, `${label}: ${JSON.stringify(shown)}`);
    assert.ok(Math.abs(shown.height - 480 * shown.room) < 0.5, `${label}: ${JSON.stringify(shown)}`);
    assert.ok(shown.right <= viewport.width + 0.5 && shown.pageWidth <= viewport.width, label);
    assert.equal(shown.rendering, "pixelated", label);
    assert.equal(difference(rendered("logwide"), await canvasPicture(page)), "", label);
    await page.click("#press-key");
    await expectEnd(page, 0, "");
    assert.deepEqual(page.problems, [], label);
    await page.close();
  }
});

// The full-screen button gives the stage the whole screen, and the canvas the
// larger whole scale that fits there; the keys still go to the program.
define("fullscreen_button", async ({ browser, site }) => {
  const page = await openPage(browser, `${site.url}?program=logwide`);
  await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
  const canvasWidth = (wanted) => page.waitForFunction(
    (w) => document.getElementById("screen").getBoundingClientRect().width === w, { timeout: exitLimit, polling: 10 },
    wanted);
  await canvasWidth(640);  // the controls and the console take room: 1x
  await page.click("#fullscreen");
  await page.waitForFunction(() => document.fullscreenElement?.id === "stage", { timeout: exitLimit });
  await canvasWidth(1280);  // the whole 1400 x 1000: 2x
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen", "keys go to the canvas");
  await waitForState(page, ["waiting"], pictureLimit);
  assert.equal(difference(rendered("logwide"), await canvasPicture(page)), "");
  await press(page, ["KeyQ"]);
  await expectEnd(page, 0, "");
  await page.evaluate(() => document.exitFullscreen());
  await canvasWidth(640);
});

/*----------------------------------------------------------------------------
| The explorer: its diagram canvas against sweep-render --view of the same
| view file, its double count against the native explorer's.
*----------------------------------------------------------------------------*/

function nativeExplorer(args) {
  const run = spawnSync(setting("PD_NATIVE_EXPLORER"), args, { cwd: workDir, encoding: "utf8" });
  if (run.status !== 0)
    throw new Error(`web-native-explorer ${args.join(" ")} failed: ${run.stderr}`);
  return run.stdout.trim();
}

// The native session on a view file's region after steps (keys, "orbit X
// Y"): its composed diagram (a PPM file) and its orbit panel's explanation.
function nativeSession(file, name, steps) {
  const ppm = path.join(workDir, `${name}-session.ppm`);
  const orbit = JSON.parse(nativeExplorer(["session", file, ppm, ...steps.map(String)]));
  return { ppm, orbit };
}

// A binary PPM file as a picture (as png.mjs gives one: RGBA bytes).
function readPpm(file) {
  const bytes = readFileSync(file);
  const head = bytes.subarray(0, 64).toString("latin1").match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  const [w, h] = [Number(head[1]), Number(head[2])];
  const rgba = new Uint8Array(w * h * 4);
  for (let i = 0; i < w * h; ++i) {
    rgba.set(bytes.subarray(head[0].length + 3 * i, head[0].length + 3 * i + 3), 4 * i);
    rgba[4 * i + 3] = 255;
  }
  return { width: w, height: h, rgba };
}

// Views to open from the address: regions of both maps, a preset's region
// as the explorer opens a preset, and a program's own picture with its label.
const linkViews = [
  { name: "logistic_region", render: ["--region", "logistic", "--param", "3.4:4", "--start", "0.05:0.3",
                                      "--size", "320x200", "--iterations", "16"] },
  { name: "quadratic_region", render: ["--region", "quadratic", "--param=-2:0.25", "--start=-2:2",
                                       "--size", "300x220", "--iterations", "12"] },
  { name: "preset_region", preset: ["logfine16", "400x300"] },
  // Shown as the view file draws it; the explorer goes on from its region.
  { name: "labelled_program", render: ["--preset", "logzoom"], region: ["logzoom", "640x480"] },
];

// The view file's text of such a view.
function viewText(view) {
  if (view.preset)
    return nativeExplorer(["preset-region", ...view.preset]);
  const file = path.join(workDir, `${view.name}.json`);
  sweepRender([...view.render, "--save-view", file, "-o", path.join(workDir, `${view.name}-saved.png`)]);
  return readFileSync(file, "utf8");
}

const viewHash = (text) => `#view=${encodeURIComponent(JSON.stringify(JSON.parse(text)))}`;

// sweep-render --view's picture of a view object, orbits that overflow
// marked as the explorer marks them.
function renderedView(view, name) {
  const file = path.join(workDir, `${name}.json`);
  writeFileSync(file, JSON.stringify(view, null, 2));
  const png = path.join(workDir, `${name}.png`);
  sweepRender(["--view", file, "--overflow", "mark", "-o", png]);
  return readPng(png);
}

async function waitForExplorer(page) {
  try {
    await page.waitForFunction(() => window.periodDiagrams?.explorer?.state === "idle",
                               { timeout: pictureLimit, polling: 10 });
  } catch {
    const now = await page.evaluate(() => JSON.stringify({ ...window.periodDiagrams?.explorer, view: undefined }))
      .catch(() => "no page");
    throw new Error(`the explorer is not idle within ${pictureLimit} ms (it is ${now}; the page's errors: ` +
                    `${page.problems.join("; ") || "none"})`);
  }
  return page.evaluate(() => window.periodDiagrams.explorer);
}

// The explorer's diagram against sweep-render's picture of its view.
async function expectExplorerDraws(page, name) {
  const { view } = await waitForExplorer(page);
  const expected = renderedView(view, name);
  const shown = await canvasPicture(page, "explorer-diagram");
  if (difference(expected, shown) !== "")
    savePicture(shown, path.join(workDir, `${name}-canvas.ppm`));
  assert.equal(difference(expected, shown), "", `the diagram against sweep-render --view (${name})`);
  return { view, shown };
}

async function pressOnDiagram(page, key) {
  await page.focus("#explorer-diagram");
  await page.keyboard.press(key);
}

// The words of two view objects, readings aside.
function sameViewWords(a, b, label = undefined) {
  const strip = (view) => { const words = { ...view }; delete words.reading; return words; };
  assert.deepEqual(strip(a), strip(b), label);
}

const workerChoices = [["1_worker", "?workers=1", 1], ["2_workers", "?workers=2", 2], ["all_workers", "", null]];

// The view file the page shows for a link's text: the session's view says
// that it marks the orbits that overflow; a view that is not its region's
// own is shown as the link has it.
function shownFile(view, text) {
  const file = JSON.parse(text);
  return view.region ? file : { ...file, overflow: "mark" };
}

// A view from the address is shown at its own size, exactly as sweep-render
// draws it, whatever the number of workers; from a static host and from a
// file.
for (const view of linkViews) {
  for (const [label, query, workers] of workerChoices) {
    define(`explorer_link/${view.name}/${label}`, async ({ browser, site }) => {
      const text = viewText(view);
      const page = await openPage(browser, `${site.url}${query}${viewHash(text)}`);
      const { view: shownView } = await expectExplorerDraws(page, view.name);
      sameViewWords(shownView, shownFile(view, text));
      const state = await page.evaluate(() => window.periodDiagrams.explorer);
      assert.equal(state.workers, workers ?? await page.evaluate(() => navigator.hardwareConcurrency));
      assert.equal(state.message, "");
      assert.match(await page.evaluate(() => document.getElementById("explorer-progress").textContent),
                   new RegExp(`\\bon ${state.workers} ${state.workers === 1 ? "worker" : "workers"}\\b`));
    });
  }
  define(`explorer_file_url/${view.name}`, async ({ browser }) => {
    const text = viewText(view);
    const page = await openPage(browser, `${pathToFileURL(setting("PD_PAGE")).href}${viewHash(text)}`);
    const { view: shownView } = await expectExplorerDraws(page, view.name);
    sameViewWords(shownView, shownFile(view, text));
  });
}

// The diagram's box in device pixels, which the default view fills.
async function boxSize(page) {
  return page.evaluate(() => {
    const box = document.getElementById("explorer-box");
    const ratio = window.devicePixelRatio;
    return `${Math.floor(box.clientWidth * ratio)}x${Math.floor(box.clientHeight * ratio)}`;
  });
}

// Without a view in the address, the page opens on logwide's region at the
// box's device-pixel size, and the address then holds that view.
for (const viewport of [{ width: 900, height: 700, deviceScaleFactor: 1 }, { width: 700, height: 600, deviceScaleFactor: 2 }]) {
  define(`explorer_default_view/${viewport.width}x${viewport.height}@${viewport.deviceScaleFactor}`,
         async ({ browser, site }) => {
    const page = await browser.newPage();
    page.problems = [];
    page.on("pageerror", (error) => page.problems.push(String(error)));
    await page.setViewport(viewport);
    await page.goto(site.url, { waitUntil: "domcontentloaded" });
    const { view } = await expectExplorerDraws(page, "default");
    sameViewWords(view, JSON.parse(nativeExplorer(["preset-region", "logwide", await boxSize(page)])));
    assert.equal(decodeURIComponent(new URL(page.url()).hash), `#view=${JSON.stringify(view)}`);
    assert.equal(await page.evaluate(() => window.periodDiagrams.program), null);
  });
}

// A view in the address that cannot be shown: one message naming the
// problem, and logwide's region instead.
const malformedViews = [
  { name: "not_json", hash: `#view=${encodeURIComponent("{\"map\":\"logistic\",")}`, says: /not JSON/ },
  { name: "bad_escape", hash: "#view=%E0%A4%A", says: /not valid text/ },
  { name: "missing_field", edit: (v) => { delete v.param_step; }, says: /param_step/ },
  { name: "bad_words", edit: (v) => { v.start_first = "0080 0000 00G0"; }, says: /start_first/ },
  { name: "too_wide", edit: (v) => { v.width = 20000; }, says: /width/ },
  { name: "unknown_field", edit: (v) => { v.colour = 3; }, says: /colour/ },
  { name: "nested_deep", hash: `#view=${encodeURIComponent("[".repeat(100000))}`, says: /nested deeper than 4 levels/ },
  { name: "nested_in_reading", edit: (v) => { v.reading.param = [[[["-5"]]], "7.8"]; },
    says: /nested deeper than 4 levels/ },
  { name: "too_large", edit: (v) => { v.reading.note = "x".repeat(1536 * 1024); }, says: /larger than 1 MiB/ },
];
for (const c of malformedViews) {
  define(`explorer_malformed_view/${c.name}`, async ({ browser, site }) => {
    let hash = c.hash;
    if (c.edit) {
      const view = JSON.parse(viewText(linkViews[0]));
      c.edit(view);
      hash = viewHash(JSON.stringify(view));
    }
    const page = await openPage(browser, `${site.url}${hash}`);
    const { view } = await expectExplorerDraws(page, "default");
    sameViewWords(view, JSON.parse(nativeExplorer(["preset-region", "logwide", await boxSize(page)])));
    const message = await page.evaluate(() => document.getElementById("explorer-message").textContent);
    assert.match(message, /^The view in the address (cannot be shown|is not valid text)/);
    assert.match(message, c.says);
    assert.equal(await page.evaluate(() => window.periodDiagrams.explorer.message), message);
  });
}

// An orbit that leaves the range of Real48 (the divergence test off) is
// marked in the explorer, as sweep-render --overflow mark marks it, and
// the orbits are counted, whichever worker met them.
define("explorer_orbit_overflow", async ({ browser, site }) => {
  const file = path.join(workDir, "overflow.json");
  sweepRender(["--region", "quadratic", "--param=-2:0.25", "--start=-2:2", "--size", "300x220",
               "--divergence", "off", "--save-view", file]);
  const png = path.join(workDir, "overflow.png");
  const stats = JSON.parse(sweepRender(["--view", file, "--overflow", "mark", "--stats", "-o", png]));
  assert.ok(stats.overflowed_orbits > 0);
  const page = await openPage(browser, `${site.url}?workers=4${viewHash(readFileSync(file, "utf8"))}`);
  await waitForExplorer(page);
  assert.equal(difference(readPng(png), await canvasPicture(page, "explorer-diagram")), "");
  assert.match(await page.evaluate(() => document.getElementById("explorer-progress").textContent),
               new RegExp(`\\b${stats.overflowed_orbits.toLocaleString("en-US")} orbits overflowed`));
});

// d: the pixels where the same view swept in double differs, counted as the
// native explorer counts them, and shown on the overlay.
for (const view of linkViews) {
  define(`explorer_double/${view.name}`, async ({ browser, site }) => {
    const text = viewText(view);
    const file = path.join(workDir, `${view.name}-native.json`);
    // A view that is not its region's own is compared as its region, as
    // the native explorer opens it.
    writeFileSync(file, view.region ? nativeExplorer(["preset-region", ...view.region]) : text);
    const native = Number(nativeExplorer(["double-count", file]));
    const page = await openPage(browser, `${site.url}${viewHash(text)}`);
    await waitForExplorer(page);
    assert.equal((await page.evaluate(() => window.periodDiagrams.explorer)).doubleDiffers, null);
    await pressOnDiagram(page, "d");
    const state = await waitForExplorer(page);
    assert.equal(state.doubleDiffers, native, "the page's count against the native explorer's");
    // The diagram shows what the session composes, as the native session
    // composes it: the picture dimmed, the differing pixels marked.
    const composed = readPpm(nativeSession(file, view.name, ["d"]).ppm);
    const shown = await canvasPicture(page, "explorer-diagram");
    assert.equal(difference(composed, shown), "", "the composed diagram against the native session's");
    let marked = 0;
    for (let i = 0; i < shown.rgba.length; i += 4)
      marked += hex([...shown.rgba.subarray(i, i + 3)]) === "#ff8000" ? 1 : 0;
    assert.ok(native === 0 ? marked === 0 : marked >= native, `${marked} pixels marked for ${native} that differ`);
    assert.match(await page.evaluate(() => document.getElementById("explorer-comparison").textContent),
                 new RegExp(`double differs in ${native.toLocaleString("en-US")} of`));
    // d again takes the marks away.
    await pressOnDiagram(page, "d");
    assert.equal((await waitForExplorer(page)).doubleDiffers, null);
    await expectExplorerDraws(page, `${view.name}-unmarked`);
  });
}

// The orbit panel (o over a pixel) shows the session's explanation of the
// pixel, which window.periodDiagrams.explorer.orbit holds, as the native
// session explains it; the diagram gets the session's crosshair; the close
// control closes it. n after d goes to a difference and explains it, as in
// the window.
define("explorer_orbit_explanation", async ({ browser, site }) => {
  const text = viewText(linkViews[0]);
  const file = path.join(workDir, "orbit-view.json");
  writeFileSync(file, text);
  const page = await openPage(browser, `${site.url}${viewHash(text)}`);
  await waitForExplorer(page);
  assert.equal((await page.evaluate(() => window.periodDiagrams.explorer)).orbit, null);
  const shownAt = await page.evaluate(() => {
    const r = document.getElementById("explorer-diagram").getBoundingClientRect();
    const d = document.getElementById("explorer-diagram");
    return { left: r.left, top: r.top, sx: r.width / d.width, sy: r.height / d.height };
  });
  await page.mouse.move(shownAt.left + 100.5 * shownAt.sx, shownAt.top + 80.5 * shownAt.sy);
  await pressOnDiagram(page, "o");
  await page.waitForFunction(() => window.periodDiagrams.explorer.orbit !== null, { timeout: exitLimit });
  const state = await waitForExplorer(page);
  const native = nativeSession(file, "orbit", ["orbit", 100, 80]);
  assert.deepEqual(state.orbit, native.orbit);
  assert.equal(difference(readPpm(native.ppm), await canvasPicture(page, "explorer-diagram")), "",
               "the crosshair as the native session draws it");
  const panel = await page.evaluate(() => document.getElementById("explorer-orbit-text").textContent);
  assert.match(panel, /Real48/);
  assert.match(panel, /double/);
  await page.click("#explorer-orbit-panel .close");
  await page.waitForFunction(() => window.periodDiagrams.explorer.orbit === null, { timeout: exitLimit });
  await expectExplorerDraws(page, "orbit-closed");

  await pressOnDiagram(page, "d");
  await page.waitForFunction(() => window.periodDiagrams.explorer.doubleDiffers !== null, { timeout: pictureLimit });
  await waitForExplorer(page);
  await pressOnDiagram(page, "n");
  await page.waitForFunction(() => window.periodDiagrams.explorer.orbit !== null ||
                                   window.periodDiagrams.explorer.message !== "", { timeout: pictureLimit });
  const after = await waitForExplorer(page);
  const walked = nativeSession(file, "orbit-n", ["d", "n"]);
  assert.deepEqual(after.orbit, walked.orbit, "n explains what the native session's n explains");
  assert.equal(difference(readPpm(walked.ppm), await canvasPicture(page, "explorer-diagram")), "");
  assert.deepEqual(page.problems, []);
});

// Every new view is a history entry: Back returns the view before and its
// picture, Forward the later one.
define("explorer_history", async ({ browser, site }) => {
  const page = await openPage(browser, `${site.url}${viewHash(viewText(linkViews[1]))}`);
  const first = await expectExplorerDraws(page, "first");
  await pressOnDiagram(page, "6");
  await page.waitForFunction(() => window.periodDiagrams.explorer.view?.iterations === 16, { timeout: exitLimit });
  const second = await expectExplorerDraws(page, "second");
  await pressOnDiagram(page, "Backspace");
  await page.waitForFunction((w) => window.periodDiagrams.explorer.view?.width === w, { timeout: exitLimit },
                             first.view.width);
  const back = await expectExplorerDraws(page, "back");
  sameViewWords(back.view, first.view);
  assert.equal(difference(first.shown, back.shown), "");
  await page.goForward();
  await page.waitForFunction(() => window.periodDiagrams.explorer.view?.iterations === 16, { timeout: exitLimit });
  const forward = await expectExplorerDraws(page, "forward");
  sameViewWords(forward.view, second.view);
});

// The view's words, readings aside, once they are those of expected.
async function waitForViewWords(page, expected) {
  const strip = (view) => { const words = { ...view }; delete words.reading; return JSON.stringify(words); };
  await page.waitForFunction((wanted) => {
    const view = window.periodDiagrams.explorer.view;
    if (!view)
      return false;
    const words = { ...view };
    delete words.reading;
    return JSON.stringify(words) === wanted;
  }, { timeout: exitLimit, polling: 10 }, strip(expected));
  return waitForExplorer(page);
}

// Back walks the views one step at a time, over several steps, and Forward
// walks them again.
define("explorer_history_steps", async ({ browser, site }) => {
  const page = await openPage(browser, `${site.url}${viewHash(viewText(linkViews[1]))}`);
  const views = [(await waitForExplorer(page)).view];
  for (const key of ["+", "+", "i"]) {
    await pressOnDiagram(page, key);
    await page.waitForFunction((before) => JSON.stringify(window.periodDiagrams.explorer.view) !== before,
                               { timeout: exitLimit }, JSON.stringify(views.at(-1)));
    views.push((await waitForExplorer(page)).view);
  }
  for (let k = views.length - 2; k >= 0; --k) {
    await page.goBack();
    sameViewWords((await waitForViewWords(page, views[k])).view, views[k]);
  }
  for (let k = 1; k < views.length; ++k) {
    await page.goForward();
    sameViewWords((await waitForViewWords(page, views[k])).view, views[k]);
  }
  await page.goBack();
  await expectExplorerDraws(page, "after_steps");
  sameViewWords((await waitForViewWords(page, views.at(-2))).view, views.at(-2));
  assert.deepEqual(page.problems, []);
});

// The status's line of the preset or link, size, depth and zoom, without
// the render's progress (the page's figures, its workers).
const whereWithoutProgress = (line) => line.replace(/ {2}(rendered|rendering|nothing to render|render failed).*$/, "");

// Back, Forward and Home over a walk of a zoom, a pan, a preset and a zoom
// (the browser's Back and Forward and the Backspace and Home keys): after
// each the view, the preset's or link's name and the depth are those of the
// native session after the same steps, and the picture is the view's.
define("explorer_history_walks", async ({ browser, site }) => {
  const page = await browser.newPage();
  page.problems = [];
  page.on("pageerror", (error) => page.problems.push(String(error)));
  await page.setViewport({ width: 900, height: 700, deviceScaleFactor: 1 });
  await page.goto(site.url, { waitUntil: "domcontentloaded" });
  const { view } = await waitForExplorer(page);
  let box = await onDiagram(page);
  assert.deepEqual([box.width, box.height], [view.width, view.height], "one view pixel per page pixel");
  const start = ["logwide", `${view.width}x${view.height}`];
  const changed = (before) => page.waitForFunction(
    (b) => JSON.stringify(window.periodDiagrams.explorer.view) !== b, { timeout: exitLimit, polling: 10 }, before);
  // A wheel event's position is in whole page pixels: the view pixel under
  // the page pixel nearest (x, y) from the diagram's corner.
  const wheelAt = (x, y) => ({
    steps: () => ["wheel", Math.floor(Math.round(box.left + x) - box.left), Math.floor(Math.round(box.top + y) - box.top), 1],
    run: async () => {
      await page.mouse.move(Math.round(box.left + x), Math.round(box.top + y));
      await page.mouse.wheel({ deltaY: -100 });
    } });
  const moves = {
    zoom: wheelAt(250, 120),
    pan: { steps: ["pan-by", 40, -30], run: async () => {
      await page.mouse.move(...at(box, 200, 150));
      await page.mouse.down({ button: "right" });
      await page.mouse.move(...at(box, 240, 120), { steps: 5 });
      await page.mouse.up({ button: "right" });
    } },
    preset: { steps: ["preset", 3], run: () => pressOnDiagram(page, "4") },
    zoomAgain: wheelAt(100, 200),
    back: { steps: ["back"], run: () => page.goBack() },
    backspace: { steps: ["back"], run: () => pressOnDiagram(page, "Backspace") },
    forward: { steps: ["forward"], run: () => page.goForward() },
    home: { steps: ["home"], run: () => pressOnDiagram(page, "Home") },
  };
  const walked = [];
  let shown = view;
  for (const name of ["zoom", "pan", "preset", "zoomAgain", "back", "forward", "back", "backspace", "back",
                      "forward", "forward", "forward", "back", "back", "home", "back", "forward", "back", "back",
                      "back", "preset", "back", "home"]) {
    const move = moves[name];
    box = await onDiagram(page);
    walked.push(...(typeof move.steps === "function" ? move.steps() : move.steps).map(String));
    const before = JSON.stringify(shown);
    const native = JSON.parse(nativeExplorer(["walk", ...start, ...walked]));
    await move.run();
    const label = `after ${walked.join(" ")}`;
    if (JSON.stringify(native.view) !== before)
      await changed(before);
    const state = await waitForViewWords(page, native.view).catch(() => waitForExplorer(page));
    sameViewWords(state.view, native.view, label);
    // The same view can stand at another depth: the line may come a moment later.
    await page.waitForFunction((wanted) => document.getElementById("explorer-progress").textContent.startsWith(wanted),
                               { timeout: 2000, polling: 10 }, whereWithoutProgress(native.where)).catch(() => {});
    const where = await page.evaluate(() => document.getElementById("explorer-progress").textContent);
    assert.equal(whereWithoutProgress(where), whereWithoutProgress(native.where), label);
    await expectExplorerDraws(page, `walk-${walked.length}`);
    shown = state.view;
  }
  assert.deepEqual(page.problems, []);
});

// The status's figures are the page's own: the render time, rounded to the
// millisecond, and the number of workers.
define("explorer_status_figures", async ({ browser, site }) => {
  const page = await openPage(browser, `${site.url}?workers=3`);
  await waitForExplorer(page);
  await pressOnDiagram(page, "+");
  await page.waitForFunction(() => window.periodDiagrams.explorer.view?.iterations === 9, { timeout: exitLimit });
  const state = await waitForExplorer(page);
  const progress = await page.evaluate(() => document.getElementById("explorer-progress").textContent);
  const [, ms, workers] = progress.match(/rendered in (\d+) ms on (\d+) workers/) ?? [];
  assert.ok(ms !== undefined, `the progress line: ${progress}`);
  // Whole microseconds, rounded to the millisecond.
  assert.equal(Number(ms), Math.floor((Math.floor(state.renderMs * 1000) + 500) / 1000));
  assert.ok(state.renderMs >= 1, `a render takes some time: ${state.renderMs} ms`);
  assert.equal(Number(workers), state.workers);
  assert.equal(state.workers, 3);
});

// A view of more pixels than the page's budget (4096 x 4096) gets one
// message and logwide's region, without a fault; one of the budget's size is
// drawn.
define("explorer_pixel_budget", async ({ browser, site }) => {
  const region = JSON.parse(viewText(linkViews[0]));
  for (const [w, h] of [[16384, 16384], [4097, 4096]]) {
    const page = await openPage(browser, `${site.url}${viewHash(JSON.stringify({ ...region, width: w, height: h }))}`);
    const state = await waitForExplorer(page);
    assert.equal(state.pixelBudget, 4096 * 4096);
    assert.equal(state.message, `The view in the address cannot be shown (it has ${w} x ${h} pixels, more than ` +
                                "the 16,777,216 (4096 x 4096) the page draws); showing logwide's region instead.");
    sameViewWords(state.view, JSON.parse(nativeExplorer(["preset-region", "logwide", await boxSize(page)])));
    await pressOnDiagram(page, "+");
    await page.waitForFunction(() => window.periodDiagrams.explorer.view?.iterations === 9, { timeout: exitLimit });
    await waitForExplorer(page);
    assert.deepEqual(page.problems, [], "no fault on the page");
    await page.close();
  }
  const file = path.join(workDir, "budget.json");
  sweepRender(["--region", "logistic", "--param", "3.4:4", "--start", "0.05:0.3", "--size", "4096x4096",
               "--save-view", file, "-o", path.join(workDir, "budget.png")]);
  const page = await openPage(browser, `${site.url}${viewHash(readFileSync(file, "utf8"))}`);
  const state = await waitForExplorer(page);
  assert.equal(state.message, "");
  assert.deepEqual([state.view.width, state.view.height], [4096, 4096]);
  assert.deepEqual(page.problems, []);
});

// A failure inside the page's instance of the module (here a call into it
// failing once, as when its memory runs out) is caught: the message says so,
// the state is "error", then the page starts again on logwide's region and
// is "idle", and keys work again.
define("explorer_module_failure", async ({ browser, site }) => {
  const page = await browser.newPage();
  page.problems = [];
  page.on("pageerror", (error) => page.problems.push(String(error)));
  await page.evaluateOnNewDocument(() => {
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = async (...args) => {
      const made = await instantiate.apply(WebAssembly, args);
      const instance = made.instance ?? made;
      // The next call into the module, once asked, fails.
      const exports = {};
      for (const [name, value] of Object.entries(instance.exports)) {
        exports[name] = typeof value !== "function" ? value : (...a) => {
          if (window.pdFailNextCall) {
            window.pdFailNextCall = false;
            throw new WebAssembly.RuntimeError("memory access out of bounds");
          }
          return value(...a);
        };
      }
      const wrapped = { exports };
      return made.instance ? { module: made.module, instance: wrapped } : wrapped;
    };
  });
  await page.goto(`${site.url}${viewHash(viewText(linkViews[1]))}`, { waitUntil: "domcontentloaded" });
  await waitForExplorer(page);
  const states = await page.evaluate(async () => {
    const seen = [];
    const explorer = window.periodDiagrams.explorer;
    window.pdFailNextCall = true;
    document.getElementById("explorer-diagram").focus();
    document.getElementById("explorer-diagram").dispatchEvent(new KeyboardEvent("keydown", { key: "+", bubbles: true }));
    seen.push(explorer.state);
    for (let k = 0; k < 400 && explorer.state !== "idle"; ++k) {
      await new Promise((resolve) => setTimeout(resolve, 10));
      if (seen.at(-1) !== explorer.state)
        seen.push(explorer.state);
    }
    return seen;
  });
  assert.equal(states[0], "error");
  assert.equal(states.at(-1), "idle");
  const state = await page.evaluate(() => window.periodDiagrams.explorer);
  assert.match(state.message, /^The explorer failed \(memory access out of bounds\); it starts again on logwide's region\.$/);
  sameViewWords(state.view, JSON.parse(nativeExplorer(["preset-region", "logwide", await boxSize(page)])));
  await pressOnDiagram(page, "+");
  await page.waitForFunction(() => window.periodDiagrams.explorer.view?.iterations === 9, { timeout: exitLimit });
  await expectExplorerDraws(page, "after_failure");
  assert.deepEqual(page.problems, []);
});

// Ranges of one, two and three columns: a range ends at every column of
// the small view (at every second, every third), and the picture is still
// exactly sweep-render's.
for (const columns of [1, 2, 3]) {
  define(`explorer_range_boundaries/${columns}_columns`, async ({ browser, site }) => {
    const file = path.join(workDir, "narrow.json");
    sweepRender(["--region", "logistic", "--param", "3.4:4", "--start", "0.05:0.3", "--size", "24x40",
                 "--iterations", "16", "--save-view", file, "-o", path.join(workDir, "narrow-saved.png")]);
    const page = await openPage(browser, `${site.url}?workers=4&range-columns=${columns}` +
                                         viewHash(readFileSync(file, "utf8")));
    await expectExplorerDraws(page, `narrow-${columns}`);
  });
}

// Gestures on the diagram change the view as the explorer's navigator
// moves it from the same view (web-native-explorer move), and the picture
// is that view's. The default view fills the box at one view pixel per
// page pixel, so page points are view pixels.
async function onDiagram(page) {
  return page.evaluate(() => {
    const box = document.getElementById("explorer-diagram").getBoundingClientRect();
    return { left: box.left, top: box.top, width: box.width, height: box.height };
  });
}

const at = (box, x, y) => [box.left + x + 0.5, box.top + y + 0.5];

async function touch(session, type, points) {
  await session.send("Input.dispatchTouchEvent",
                     { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
}

const gestures = [
  { name: "left_drag_zooms_to_the_rectangle", move: ["drag-zoom", 100, 80, 300, 200],
    run: async (page, box) => {
      await page.mouse.move(...at(box, 100, 80));
      await page.mouse.down();
      await page.mouse.move(...at(box, 200, 150), { steps: 4 });
      await page.mouse.move(...at(box, 300, 200), { steps: 4 });
      await page.mouse.up();
    } },
  { name: "wheel_up_zooms_in_around_the_pointer", move: ["wheel", 250, 120, 1],
    run: async (page, box) => {
      await page.mouse.move(...at(box, 250, 120));
      await page.mouse.wheel({ deltaY: -100 });
    } },
  { name: "wheel_down_zooms_out_around_the_pointer", move: ["wheel", 60, 200, -1],
    run: async (page, box) => {
      await page.mouse.move(...at(box, 60, 200));
      await page.mouse.wheel({ deltaY: 100 });
    } },
  { name: "right_drag_pans", move: ["pan-by", 40, -30],
    run: async (page, box) => {
      await page.mouse.move(...at(box, 200, 150));
      await page.mouse.down({ button: "right" });
      await page.mouse.move(...at(box, 240, 120), { steps: 5 });
      await page.mouse.up({ button: "right" });
    } },
  { name: "shift_drag_pans", move: ["pan-by", -25, 35],
    run: async (page, box) => {
      await page.keyboard.down("Shift");
      await page.mouse.move(...at(box, 200, 150));
      await page.mouse.down();
      await page.mouse.move(...at(box, 175, 185), { steps: 5 });
      await page.mouse.up();
      await page.keyboard.up("Shift");
    } },
  // Fingers 2d apart around c moved to 4d apart: the half-size rectangle
  // around c fills the diagram.
  { name: "pinch_out_zooms_in", move: (box) => {
      const [cx, cy] = [2 * Math.floor(box.width / 6), 2 * Math.floor(box.height / 4)];
      return ["zoom-to", cx / 2, cy / 2, (cx + box.width) / 2 - 1, (cy + box.height) / 2 - 1];
    },
    run: async (page, box, session) => {
      const [cx, cy] = [box.left + 2 * Math.floor(box.width / 6), box.top + 2 * Math.floor(box.height / 4)];
      await touch(session, "touchStart", [[cx - 40, cy], [cx + 40, cy]]);
      await touch(session, "touchMove", [[cx - 60, cy], [cx + 60, cy]]);
      await touch(session, "touchMove", [[cx - 80, cy], [cx + 80, cy]]);
      await touch(session, "touchEnd", []);
    } },
  { name: "two_finger_drag_pans", move: ["pan-by", 30, 20],
    run: async (page, box, session) => {
      const [x, y] = at(box, 150, 100);
      await touch(session, "touchStart", [[x, y], [x + 60, y + 10]]);
      await touch(session, "touchMove", [[x + 15, y + 10], [x + 75, y + 20]]);
      await touch(session, "touchMove", [[x + 30, y + 20], [x + 90, y + 30]]);
      await touch(session, "touchEnd", []);
    } },
];
// Keys and buttons: the session's bindings, the same moves.
const pressKey = (key) => async (page) => pressOnDiagram(page, key);
const click = (id) => async (page) => page.click(`#${id}`);
gestures.push(
  { name: "plus_key_adds_an_iteration", move: ["iterations", 1], run: pressKey("+") },
  { name: "minus_button_takes_one", move: ["iterations", -1], run: click("explorer-fewer") },
  { name: "i_key_turns_the_divergence_test_off", move: ["divergence"], run: pressKey("i") },
  { name: "divergence_button", move: ["divergence"], run: click("explorer-divergence") },
  { name: "key_4_opens_quadzoom", move: ["preset", 3], run: pressKey("4") },
  { name: "logfine8_button", move: ["preset", 4], run: click("explorer-presets button[data-preset='4']") },
  { name: "plus_button_adds_an_iteration", move: ["iterations", 1], run: click("explorer-more") },
  { name: "equals_key_adds_an_iteration", move: ["iterations", 1], run: pressKey("=") },
  { name: "underscore_key_takes_one", move: ["iterations", -1], run: pressKey("_") },
  { name: "capital_i_key_turns_the_divergence_test_off", move: ["divergence"], run: pressKey("I") },
  { name: "arrow_left_pans_left", move: ["pan-left"], run: pressKey("ArrowLeft") },
  { name: "arrow_right_pans_right", move: ["pan-right"], run: pressKey("ArrowRight") },
  { name: "arrow_up_pans_up", move: ["pan-up"], run: pressKey("ArrowUp") },
  { name: "arrow_down_pans_down", move: ["pan-down"], run: pressKey("ArrowDown") },
  // (1 and the first button are no move from logwide's region, where the
  // page opens.)
  ...[2, 3, 5, 6].map((n) => ({ name: `key_${n}_opens_preset_${n - 1}`, move: ["preset", n - 1],
                                run: pressKey(String(n)) })),
  ...[1, 2, 3, 5].map((n) => ({ name: `preset_button_${n}`, move: ["preset", n],
                                   run: click(`explorer-presets button[data-preset='${n}']`) })),
  // Fingers 2d apart around c moved to 4d apart and, together, by (30, 20):
  // what lay around c (the start's centre) now lies around c + (30, 20).
  { name: "drifting_pinch_zooms_around_the_start_centre", move: (box) => {
      const [cx, cy] = [2 * Math.floor(box.width / 6), 2 * Math.floor(box.height / 4)];
      return ["zoom-to", (cx - 30) / 2, (cy - 20) / 2, (cx - 30 + box.width) / 2 - 1,
              (cy - 20 + box.height) / 2 - 1];
    },
    run: async (page, box, session) => {
      const [cx, cy] = [box.left + 2 * Math.floor(box.width / 6), box.top + 2 * Math.floor(box.height / 4)];
      await touch(session, "touchStart", [[cx - 40, cy], [cx + 40, cy]]);
      await touch(session, "touchMove", [[cx - 50, cy + 10], [cx + 70, cy + 10]]);
      await touch(session, "touchMove", [[cx - 50, cy + 20], [cx + 110, cy + 20]]);
      await touch(session, "touchEnd", []);
    } },
);

for (const g of gestures) {
  define(`explorer_gesture/${g.name}`, async ({ browser, site }) => {
    const page = await browser.newPage();
    page.problems = [];
    page.on("pageerror", (error) => page.problems.push(String(error)));
    await page.setViewport({ width: 900, height: 700, deviceScaleFactor: 1, hasTouch: true });
    await page.goto(site.url, { waitUntil: "domcontentloaded" });
    const { view } = await waitForExplorer(page);
    const box = await onDiagram(page);
    assert.deepEqual([box.width, box.height], [view.width, view.height], "one view pixel per page pixel");
    const file = path.join(workDir, "before.json");
    writeFileSync(file, JSON.stringify(view));
    const move = typeof g.move === "function" ? g.move(box) : g.move;
    const expected = JSON.parse(nativeExplorer(["move", file, ...move.map(String)]));
    const session = await page.createCDPSession();
    await g.run(page, box, session);
    await page.waitForFunction((before) => JSON.stringify(window.periodDiagrams.explorer.view) !== before,
                               { timeout: exitLimit }, JSON.stringify(view));
    const after = await expectExplorerDraws(page, "after");
    sameViewWords(after.view, expected);
  });
}

// At a device-pixel ratio of 2 and 3 the default view has that many view
// pixels per page pixel: the wheel and a drag act on the view pixel under
// the pointer, as the native navigator moves the view from there.
const scaledGestures = [
  // A wheel event's position is in whole page pixels: the view pixel under
  // the page pixel (250, 120) from the diagram's corner, rounded.
  { name: "wheel", move: (s, box) => ["wheel", Math.floor((Math.round(box.left + 250) - box.left) * s),
                                      Math.floor((Math.round(box.top + 120) - box.top) * s), 1],
    run: async (page, box) => {
      await page.mouse.move(Math.round(box.left + 250), Math.round(box.top + 120));
      await page.mouse.wheel({ deltaY: -100 });
    } },
  { name: "left_drag", move: (s) => ["drag-zoom", ...[100.5, 80.5, 300.5, 200.5].map((v) => Math.floor(v * s))],
    run: async (page, box) => {
      await page.mouse.move(...at(box, 100, 80));
      await page.mouse.down();
      await page.mouse.move(...at(box, 200, 150), { steps: 4 });
      await page.mouse.move(...at(box, 300, 200), { steps: 4 });
      await page.mouse.up();
    } },
];
for (const scale of [2, 3]) {
  for (const g of scaledGestures) {
    define(`explorer_gesture_at_scale/${scale}/${g.name}`, async ({ browser, site }) => {
      const page = await browser.newPage();
      page.problems = [];
      page.on("pageerror", (error) => page.problems.push(String(error)));
      await page.setViewport({ width: 900, height: 700, deviceScaleFactor: scale });
      await page.goto(site.url, { waitUntil: "domcontentloaded" });
      const { view } = await waitForExplorer(page);
      const box = await onDiagram(page);
      assert.deepEqual([box.width * scale, box.height * scale], [view.width, view.height],
                       `${scale} view pixels per page pixel`);
      const file = path.join(workDir, "before.json");
      writeFileSync(file, JSON.stringify(view));
      const expected = JSON.parse(nativeExplorer(["move", file, ...g.move(scale, box).map(String)]));
      await g.run(page, box);
      await page.waitForFunction((before) => JSON.stringify(window.periodDiagrams.explorer.view) !== before,
                                 { timeout: exitLimit }, JSON.stringify(view));
      const after = await waitForExplorer(page);
      sameViewWords(after.view, expected);
      assert.deepEqual(page.problems, []);
    });
  }
}

// The help (h) lists the bindings; a finger held still opens the orbit
// panel of its pixel, and the next key closes the help.
define("explorer_help_and_orbit_panel", async ({ browser, site }) => {
  const page = await browser.newPage();
  page.problems = [];
  await page.setViewport({ width: 900, height: 700, deviceScaleFactor: 1, hasTouch: true });
  await page.goto(site.url, { waitUntil: "domcontentloaded" });
  await waitForExplorer(page);
  const shown = (id) => page.evaluate((i) => {
    const panel = document.getElementById(i);
    return panel.hidden ? null : panel.textContent;
  }, id);
  await pressOnDiagram(page, "h");
  await page.waitForFunction(() => !document.getElementById("explorer-help").hidden, { timeout: exitLimit });
  const help = await shown("explorer-help");
  for (const words of ["Backspace", "zoom", "double"])
    assert.ok(help.includes(words), `the help names ${words}: ${help}`);
  await pressOnDiagram(page, "x");
  await page.waitForFunction(() => document.getElementById("explorer-help").hidden, { timeout: exitLimit });

  const box = await onDiagram(page);
  const session = await page.createCDPSession();
  await touch(session, "touchStart", [at(box, 120, 90)]);
  await page.waitForFunction(() => !document.getElementById("explorer-orbit-panel").hidden, { timeout: exitLimit });
  await touch(session, "touchEnd", []);
  const panel = await shown("explorer-orbit-panel");
  assert.match(panel, /param/);
  assert.match(panel, /start/);
});

// The link button's link, opened in another page, shows the same picture.
define("explorer_copied_link", async ({ browser, site }) => {
  await browser.defaultBrowserContext().overridePermissions(site.url, ["clipboard-read", "clipboard-write",
                                                                        "clipboard-sanitized-write"]);
  const page = await openPage(browser, `${site.url}?workers=3`);
  await waitForExplorer(page);
  await pressOnDiagram(page, "3");
  await page.waitForFunction(() => window.periodDiagrams.explorer.view?.map === "quadratic", { timeout: exitLimit });
  const { view, shown } = await expectExplorerDraws(page, "linked");
  await page.click("#explorer-link");
  await page.waitForFunction(() => document.getElementById("explorer-message").textContent.includes("copied"),
                             { timeout: exitLimit });
  const link = await page.evaluate(() => navigator.clipboard.readText());
  const again = await openPage(browser, link);
  const opened = await expectExplorerDraws(again, "opened");
  sameViewWords(opened.view, view);
  assert.equal(difference(shown, opened.shown), "");
});

// Save: the PNG holds exactly the diagram's pixels, and the view file draws
// the same picture with sweep-render --view.
define("explorer_save", async ({ browser, site }) => {
  const downloads = path.join(workDir, "downloads");
  rmSync(downloads, { recursive: true, force: true });
  mkdirSync(downloads, { recursive: true });
  const page = await openPage(browser, `${site.url}${viewHash(viewText(linkViews[0]))}`);
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  const { shown } = await expectExplorerDraws(page, "saved");
  await pressOnDiagram(page, "s");
  const saved = (suffix) => readdirSync(downloads).find((name) => name.endsWith(suffix));
  await page.waitForFunction(() => window.periodDiagrams.explorer.message.startsWith("saved"), { timeout: exitLimit });
  for (let waited = 0; !(saved(".png") && saved(".json")) && waited < exitLimit; waited += 50)
    await new Promise((resolve) => setTimeout(resolve, 50));
  assert.ok(saved(".png") && saved(".json"), `the downloads: ${readdirSync(downloads).join(", ")}`);
  assert.deepEqual(readdirSync(downloads).sort(),
                   ["period-explorer-logistic-320x200.json", "period-explorer-logistic-320x200.png"]);
  assert.equal(difference(shown, readPng(path.join(downloads, saved(".png")))), "", "the PNG against the canvas");
  const png = path.join(workDir, "from-saved-view.png");
  sweepRender(["--view", path.join(downloads, saved(".json")), "-o", png]);
  assert.equal(difference(shown, readPng(png)), "", "sweep-render --view of the saved view against the canvas");
});

// With the divergence test off (i) orbits overflow and the page marks them;
// its saved view file (s), its bookmark (b) and its link say so, and
// sweep-render --view draws each of them into the picture the page showed,
// without being told how to handle an overflow.
define("explorer_save_overflowing_view", async ({ browser, site }) => {
  const downloads = path.join(workDir, "downloads");
  rmSync(downloads, { recursive: true, force: true });
  mkdirSync(downloads, { recursive: true });
  const page = await openPage(browser, `${site.url}${viewHash(viewText(linkViews[1]))}`);
  const session = await page.createCDPSession();
  await session.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  await waitForExplorer(page);
  await pressOnDiagram(page, "i");
  await page.waitForFunction(() => window.periodDiagrams.explorer.view?.divergence_colour === null,
                             { timeout: exitLimit });
  const { view, shown } = await expectExplorerDraws(page, "overflowing");
  assert.match(await page.evaluate(() => document.getElementById("explorer-progress").textContent),
               /\borbits? overflowed\b/, "the view has orbits that overflow");
  const drawn = (file, name) => {
    const png = path.join(workDir, `${name}.png`);
    sweepRender(["--view", file, "-o", png]);
    return readPng(png);
  };
  const downloaded = (suffix) => readdirSync(downloads).filter((name) => name.endsWith(suffix));
  const waitForDownloads = async (count) => {
    for (let waited = 0; downloaded(".json").length < count && waited < exitLimit; waited += 50)
      await new Promise((resolve) => setTimeout(resolve, 50));
  };
  await pressOnDiagram(page, "s");
  await waitForDownloads(1);
  const [saved] = downloaded(".json");
  assert.equal(saved, "period-explorer-quadratic-300x220.json");
  const savedFile = JSON.parse(readFileSync(path.join(downloads, saved), "utf8"));
  assert.equal(savedFile.overflow, "mark");
  sameViewWords(savedFile, view);
  assert.equal(difference(shown, drawn(path.join(downloads, saved), "from-saved")), "", "the saved view file");

  // The bookmark, under the same name (the saved file made way for it).
  rmSync(path.join(downloads, saved));
  await pressOnDiagram(page, "b");
  await page.waitForFunction(() => window.periodDiagrams.explorer.message.startsWith("bookmarked"),
                             { timeout: exitLimit });
  await waitForDownloads(1);
  const [bookmark] = downloaded(".json");
  assert.equal(bookmark, saved, `the downloads: ${readdirSync(downloads).join(", ")}`);
  assert.equal(JSON.parse(readFileSync(path.join(downloads, bookmark), "utf8")).overflow, "mark");
  assert.equal(difference(shown, drawn(path.join(downloads, bookmark), "from-bookmark")), "", "the bookmark");

  // The link's view.
  const hash = new URL(page.url()).hash;
  assert.ok(hash.startsWith("#view="), hash);
  const linked = path.join(workDir, "linked-overflowing.json");
  writeFileSync(linked, decodeURIComponent(hash.slice("#view=".length)));
  assert.equal(JSON.parse(readFileSync(linked, "utf8")).overflow, "mark");
  assert.equal(difference(shown, drawn(linked, "from-link")), "", "the link's view");
  assert.deepEqual(page.problems, []);
});

/*----------------------------------------------------------------------------
| The explorer as an app on a phone upright and on its side, a laptop and a
| desktop.
*----------------------------------------------------------------------------*/

const appViewports = [
  { name: "phone_portrait", viewport: { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
    diagramShare: 0.55 },
  { name: "phone_landscape", viewport: { width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
    diagramShare: 0.6 },
  { name: "laptop", viewport: { width: 1366, height: 768, deviceScaleFactor: 1 }, diagramShare: 0.5 },
  { name: "desktop", viewport: { width: 1920, height: 1080, deviceScaleFactor: 1 }, diagramShare: 0.5 },
];

// A page of the explorer at a viewport, its introduction seen before
// (unless firstVisit).
async function appPage(browser, url, viewport, { firstVisit = false } = {}) {
  const page = await browser.newPage();
  page.problems = [];
  page.on("pageerror", (error) => page.problems.push(String(error)));
  await page.setViewport(viewport);
  if (!firstVisit)
    await page.evaluateOnNewDocument(() => window.localStorage.setItem("period-diagrams.intro-seen", "1"));
  await page.goto(url, { waitUntil: "domcontentloaded" });
  return page;
}

// The boxes of the elements selector picks that are shown.
const shownBoxes = (page, selector) => page.evaluate((s) => [...document.querySelectorAll(s)]
  .filter((e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== "hidden")
  .map((e) => {
    const r = e.getBoundingClientRect();
    return { what: `${e.tagName.toLowerCase()}#${e.id}.${e.className} ${e.textContent.trim().slice(0, 20)}`,
             left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  }), selector);

function expectInside(boxes, viewport, label) {
  for (const b of boxes) {
    assert.ok(b.left >= -0.5 && b.top >= -0.5 && b.right <= viewport.width + 0.5 && b.bottom <= viewport.height + 0.5,
              `${label}: ${b.what} at ${JSON.stringify(b)} is not inside ${viewport.width} x ${viewport.height}`);
  }
}

async function tapOn(page, selector) {
  const [b] = await shownBoxes(page, selector);
  assert.ok(b, `${selector} is shown`);
  await page.touchscreen.tap(b.left + b.width / 2, b.top + b.height / 2);
}

for (const { name, viewport, diagramShare } of appViewports) {
  const touchScreen = viewport.hasTouch === true;
  define(`explorer_layout/${name}`, async ({ browser, site }) => {
    const page = await appPage(browser, site.url, viewport);
    await waitForExplorer(page);
    const label = name;
    // The diagram's share of the height, nothing wider than the viewport,
    // and the page needs no scrolling.
    const [stage] = await shownBoxes(page, "#explorer-box");
    assert.ok(stage.height / viewport.height >= diagramShare,
              `${label}: the diagram takes ${stage.height} of ${viewport.height} px`);
    const extent = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
    assert.deepEqual(extent, [viewport.width, viewport.height], `${label}: the page's extent`);
    expectInside(await shownBoxes(page, "body *:not(#intro):not(#intro *)"), viewport, label);
    // Every control inside the viewport; on a touch screen at least 44 x 44.
    const controls = await shownBoxes(page, "button, select, header nav a");
    assert.ok(controls.length >= 12, `${label}: ${controls.length} controls`);
    expectInside(controls, viewport, label);
    if (touchScreen) {
      for (const c of controls)
        assert.ok(c.width >= 44 && c.height >= 44, `${label}: ${c.what} is ${c.width} x ${c.height}`);
    }
    // The axes: round-number ticks of both, beside the diagram.
    const [paramTicks, startTicks] = [await shownBoxes(page, "#explorer-param-axis .axis-tick"),
                                      await shownBoxes(page, "#explorer-start-axis .axis-tick")];
    assert.ok(paramTicks.length >= 2 && startTicks.length >= 2, `${label}: ticks ${paramTicks.length}, ${startTicks.length}`);
    assert.ok(paramTicks.every((t) => t.top >= stage.bottom - 0.5), `${label}: the param's ticks below the diagram`);
    assert.ok(startTicks.every((t) => t.right <= stage.left + 0.5), `${label}: the start's ticks left of it`);
    // The status after d: the region, the render, the count and the legend,
    // all in view.
    if (touchScreen)
      await tapOn(page, "#explorer-double");
    else
      await page.click("#explorer-double");
    await page.waitForFunction(() => window.periodDiagrams.explorer.doubleDiffers !== null, { timeout: pictureLimit });
    await waitForExplorer(page);
    const status = await shownBoxes(page, "#explorer-param, #explorer-start, #explorer-progress, #explorer-comparison, " +
                                          "#explorer-legend span");
    assert.ok(status.length >= 6, `${label}: the status shows ${status.map((b) => b.what).join(", ")}`);
    expectInside(status, viewport, label);
    assert.match(status.find((b) => b.what.startsWith("p#explorer-comparison")).what, /double differs/);
    // Desktops keep the order: the controls, the diagram, the text.
    if (!touchScreen) {
      const [controlsRow, text] = [(await shownBoxes(page, "#explorer-controls"))[0],
                                   (await shownBoxes(page, "#explorer-text"))[0]];
      assert.ok(controlsRow.bottom <= stage.top + 0.5 && stage.bottom <= text.top + 0.5, `${label}: the order`);
    }
    // The help and the orbit panel: inside the viewport, and closed by their
    // close controls.
    if (touchScreen)
      await tapOn(page, "#explorer-help-button");
    else
      await page.click("#explorer-help-button");
    await page.waitForFunction(() => !document.getElementById("explorer-help").hidden, { timeout: exitLimit });
    expectInside(await shownBoxes(page, "#explorer-help"), viewport, `${label}: the help`);
    const help = await page.evaluate(() => document.getElementById("explorer-help-text").textContent);
    for (const gone of [/^q, Esc/m, /^m {2}/m, /^S {2}/m])
      assert.doesNotMatch(help, gone, `${label}: the help lists only the page's keys`);
    if (touchScreen)
      assert.match(help, /^one finger +drag to pan/m);
    else
      assert.doesNotMatch(help, /one finger/);
    if (touchScreen)
      await tapOn(page, "#explorer-help .close");
    else
      await page.click("#explorer-help .close");
    await page.waitForFunction(() => document.getElementById("explorer-help").hidden, { timeout: exitLimit });
    const box = await onDiagram(page);
    const session = await page.createCDPSession();
    if (touchScreen) {
      await touch(session, "touchStart", [at(box, 40, 40)]);
      await page.waitForFunction(() => !document.getElementById("explorer-orbit-panel").hidden, { timeout: exitLimit });
      await touch(session, "touchEnd", []);
    } else {
      await page.mouse.move(...at(box, 40, 40));
      await pressOnDiagram(page, "o");
      await page.waitForFunction(() => !document.getElementById("explorer-orbit-panel").hidden, { timeout: exitLimit });
    }
    expectInside(await shownBoxes(page, "#explorer-orbit-panel"), viewport, `${label}: the orbit panel`);
    if (touchScreen)
      await tapOn(page, "#explorer-orbit-panel .close");
    else
      await page.click("#explorer-orbit-panel .close");
    await page.waitForFunction(() => document.getElementById("explorer-orbit-panel").hidden, { timeout: exitLimit });
    assert.deepEqual(page.problems, [], label);
  });
}

// At the first visit the introduction is shown; afterwards it is folded
// into "What is this?", which shows it again.
define("explorer_introduction_folds", async ({ browser, site }) => {
  const viewport = appViewports[0].viewport;
  const page = await appPage(browser, site.url, viewport, { firstVisit: true });
  await waitForExplorer(page);
  assert.equal(await page.evaluate(() => document.getElementById("intro").hidden), false);
  await page.reload({ waitUntil: "domcontentloaded" });
  await waitForExplorer(page);
  assert.equal(await page.evaluate(() => document.getElementById("intro").hidden), true);
  await tapOn(page, "#explorer-about");
  assert.equal(await page.evaluate(() => document.getElementById("intro").hidden), false);
  assert.equal(await page.evaluate(() => document.getElementById("explorer-about").getAttribute("aria-expanded")), "true");
});

// On a phone: one finger drags the region along, a double tap zooms in x2
// around the tap, a pinch zooms the diagram and never the page, and Link
// offers the system's share sheet.
const phoneGestures = [
  { name: "one_finger_drag_pans", move: ["pan-by", 481 - 301, 721 - 601],
    run: async (page, box, session) => {
      await touch(session, "touchStart", [at(box, 100, 200)]);
      await touch(session, "touchMove", [at(box, 130, 220)]);
      await touch(session, "touchMove", [at(box, 160, 240)]);
      await touch(session, "touchEnd", []);
    } },
  { name: "double_tap_zooms_in", move: ["wheel", 451, 901, 1],
    run: async (page, box, session) => {
      for (let tap = 0; tap < 2; ++tap) {
        await touch(session, "touchStart", [at(box, 150, 300)]);
        await touch(session, "touchEnd", []);
      }
    } },
  { name: "pinch_zooms_the_diagram_not_the_page", move: (box) => {
      const [cx, cy] = [box.width / 2, box.height / 2];
      const p = (x, y) => [Math.floor((x - box.left) * 3), Math.floor((y - box.top) * 3)];
      // What lay between the fingers' first places fills the diagram.
      const [x0, y0] = p(box.left + cx - box.width / 4, box.top + cy - box.height / 4);
      const [x1, y1] = p(box.left + cx + box.width / 4, box.top + cy + box.height / 4);
      return ["zoom-to", x0, y0, x1 - 1, y1 - 1];
    },
    run: async (page, box, session) => {
      const [cx, cy] = [box.left + box.width / 2, box.top + box.height / 2];
      await touch(session, "touchStart", [[cx - 40, cy], [cx + 40, cy]]);
      await touch(session, "touchMove", [[cx - 60, cy], [cx + 60, cy]]);
      await touch(session, "touchMove", [[cx - 80, cy], [cx + 80, cy]]);
      await touch(session, "touchEnd", []);
    } },
];
for (const g of phoneGestures) {
  define(`explorer_phone/${g.name}`, async ({ browser, site }) => {
    const page = await appPage(browser, site.url, appViewports[0].viewport);
    const { view } = await waitForExplorer(page);
    const box = await onDiagram(page);
    assert.deepEqual([box.width * 3, box.height * 3], [view.width, view.height], "3 view pixels per page pixel");
    const file = path.join(workDir, "before.json");
    writeFileSync(file, JSON.stringify(view));
    const move = typeof g.move === "function" ? g.move(box) : g.move;
    const expected = JSON.parse(nativeExplorer(["move", file, ...move.map(String)]));
    await g.run(page, box, await page.createCDPSession());
    await page.waitForFunction((before) => JSON.stringify(window.periodDiagrams.explorer.view) !== before,
                               { timeout: exitLimit }, JSON.stringify(view));
    sameViewWords((await waitForExplorer(page)).view, expected);
    assert.equal(await page.evaluate(() => window.visualViewport.scale), 1, "the page is not zoomed");
    assert.deepEqual(page.problems, []);
  });
}

// A pinch on the help panel or on the start axis does not zoom the page
// either (a pinch on the text below does: the page may be zoomed there).
define("explorer_phone/pinch_on_a_panel_or_an_axis_keeps_the_page", async ({ browser, site }) => {
  const page = await appPage(browser, site.url, appViewports[0].viewport);
  await waitForExplorer(page);
  await tapOn(page, "#explorer-help-button");
  await page.waitForFunction(() => !document.getElementById("explorer-help").hidden, { timeout: exitLimit });
  const session = await page.createCDPSession();
  const pinchAt = async ([x, y]) => {
    await touch(session, "touchStart", [[x - 20, y], [x + 20, y]]);
    for (let k = 1; k <= 10; ++k)
      await touch(session, "touchMove", [[x - 20 - 6 * k, y], [x + 20 + 6 * k, y]]);
    await touch(session, "touchEnd", []);
    await new Promise((resolve) => setTimeout(resolve, 300));
    return page.evaluate(() => window.visualViewport.scale);
  };
  const centre = async (selector) => {
    const [b] = await shownBoxes(page, selector);
    return [b.left + b.width / 2, b.top + Math.min(b.height / 2, 60)];
  };
  assert.equal(await pinchAt(await centre("#explorer-help")), 1, "a pinch on the help");
  assert.equal(await pinchAt(await centre("#explorer-start-axis")), 1, "a pinch on the start axis");
  assert.ok(await pinchAt(await centre("#explorer-text")) > 1, "a pinch on the text zooms the page");
});

define("explorer_phone/link_shares", async ({ browser, site }) => {
  const page = await appPage(browser, site.url, appViewports[0].viewport);
  await page.evaluateOnNewDocument(() => {
    navigator.share = async (data) => { window.pdShared = data; };
  });
  await page.reload({ waitUntil: "domcontentloaded" });
  await waitForExplorer(page);
  await tapOn(page, "#explorer-link");
  await page.waitForFunction(() => window.pdShared !== undefined, { timeout: exitLimit });
  const shared = await page.evaluate(() => window.pdShared);
  assert.equal(shared.url, page.url());
  assert.match(decodeURIComponent(new URL(shared.url).hash), /^#view=\{"map":"logistic"/);
  assert.equal(await page.evaluate(() => window.periodDiagrams.explorer.message), "The link to this view is shared.");
});

// A pan keeps the old picture, moved, until the new columns replace it:
// right after the pan, before any column has come, the diagram is not
// black.
define("explorer_no_black_frame", async ({ browser, site }) => {
  const page = await appPage(browser, `${site.url}?workers=1`, appViewports[2].viewport);
  await waitForExplorer(page);
  const lit = await page.evaluate(async () => {
    const diagram = document.getElementById("explorer-diagram");
    const count = () => {
      const bytes = diagram.getContext("2d").getImageData(0, 0, diagram.width, diagram.height).data;
      let n = 0;
      for (let i = 0; i < bytes.length; i += 4)
        n += bytes[i] | bytes[i + 1] | bytes[i + 2] ? 1 : 0;
      return n;
    };
    const before = count();
    diagram.focus();
    diagram.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowLeft", bubbles: true }));
    const after = count();
    const state = window.periodDiagrams.explorer.state;
    // The render starts once the session's call has returned.
    await new Promise((resolve) => queueMicrotask(resolve));
    return { before, after, state, busy: !document.getElementById("explorer-busy").hidden };
  });
  assert.equal(lit.state, "rendering");
  assert.ok(lit.busy, "the progress bar shows while the render runs");
  assert.ok(lit.before > 0 && lit.after >= 0.5 * lit.before, `lit pixels before and after: ${JSON.stringify(lit)}`);
  await expectExplorerDraws(page, "after_pan");
  assert.equal(await page.evaluate(() => document.getElementById("explorer-busy").hidden), true);
});

/*----------------------------------------------------------------------------
| Running one case.
*----------------------------------------------------------------------------*/

async function runCase(name) {
  workDir = path.join(process.env.PD_WORK_DIR ?? tmpdir(), name.replaceAll("/", "_"));
  rmSync(workDir, { recursive: true, force: true });
  mkdirSync(workDir, { recursive: true });
  const { browser, close } = await launchBrowser();
  const site = await serveFolder(path.dirname(setting("PD_PAGE")));
  const testSite = await serveFolder(path.dirname(setting("PD_TEST_PAGE")));
  // The test page has its own name; its folder's index is the test page.
  testSite.url += path.basename(setting("PD_TEST_PAGE"));
  try {
    await cases.get(name)({ browser, site, testSite });
  } finally {
    await close();
    await site.close();
    await testSite.close();
  }
}

const [argument] = process.argv.slice(2);
if (argument === "--list") {
  console.log([...cases.keys()].join("\n"));
} else if (!cases.has(argument)) {
  console.error(`no case named '${argument}'; node page_test.mjs --list names them`);
  process.exitCode = 2;
} else if (!hasChromium()) {
  console.log(`SKIPPED: no Chromium at ${chromiumPath()} (apt-get install chromium, or set PD_CHROMIUM)`);
  process.exitCode = 77;
} else {
  try {
    await runCase(argument);
    console.log(`passed: ${argument}`);
  } catch (error) {
    console.error(`FAILED: ${argument}\n${error.stack ?? error}`);
    console.error(`files of the case: ${workDir}`);
    process.exitCode = 1;
  }
}
