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
// PD_WORK_DIR (where each case keeps its files), and those of
// web/tools/chromium.mjs.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { chromiumPath, hasChromium, launchBrowser, serveFolder } from "../../web/tools/chromium.mjs";
import { readPng } from "./png.mjs";

const width = 640;
const height = 480;
const labelStrip = { left: 0, top: 470, right: 200, bottom: 479 };
const everywhere = { left: 0, top: 0, right: width - 1, bottom: height - 1 };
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
// starts the program and gives the canvas the keyboard.
async function openPage(browser, url) {
  const page = await browser.newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(String(error)));
  page.problems = problems;
  await page.goto(url, { waitUntil: "domcontentloaded" });
  return page;
}

async function waitForState(page, states, limit) {
  try {
    await page.waitForFunction((wanted) => wanted.includes(window.periodDiagrams?.state), { timeout: limit, polling: 10 },
                               states);
  } catch (error) {
    const now = await page.evaluate(() => JSON.stringify(window.periodDiagrams)).catch(() => "no page");
    throw new Error(`not ${states.join(" or ")} within ${limit} ms (the page: ${now}; its errors: ` +
                    `${page.problems.join("; ") || "none"})`);
  }
}

async function canvasPicture(page) {
  const { w, h, base64 } = await page.evaluate(() => {
    const canvas = document.getElementById("screen");
    const bytes = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000)
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { w: canvas.width, h: canvas.height, base64: btoa(text) };
  });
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
// program) ends the program.
async function wholeRun(browser, url, program, chord) {
  const expected = rendered(program);
  const page = await openPage(browser, url);
  await waitForState(page, ["waiting"], pictureLimit);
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
  assert.equal(await page.evaluate(() => window.periodDiagrams.state), "running");
  assert.equal(await page.evaluate(() => document.activeElement.id), "screen", "keys go to the canvas");
  await waitForState(page, ["waiting"], pictureLimit);
  assert.equal(difference(full, await canvasPicture(page)), "");
  await press(page, ["Enter"]);
  await expectEnd(page, 0, "");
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
    { width: 500, height: 400, deviceScaleFactor: 1, scale: 1 },  // smaller than the screen: still 1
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
