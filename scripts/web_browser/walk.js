// Drives the page in headless chromium as a phone (844x390 CSS pixels, pixel ratio 3, touch): the
// menu comes up, the sound switch is tapped off, a reload finds it still off (the save survived),
// Quick play starts level 1 and its picture is not blank; a browser without WebGL gets a page that
// says so. Prints one line per check and "N passed, N failed".
//
//   node walk.js URL CHROMIUM SCREENSHOT
'use strict';
const puppeteer = require('puppeteer-core');
const fs = require('fs');

const [url, chromium, shot] = process.argv.slice(2);
const results = [];
function check(name, ok, detail) {
  results.push(ok);
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${detail ? ' (' + detail + ')' : ''}`);
}

async function launch(extra) {
  const args = ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
    '--disable-quic', ...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const dir = fs.mkdtempSync('/tmp/sniper-chromium-');
  const browser = await puppeteer.launch({ executablePath: chromium, args, userDataDir: dir });
  return { browser, dir };
}

async function main() {
  const { browser, dir } = await launch([]);
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
    let lines = [];
    page.on('console', (m) => lines.push(m.text()));
    page.on('pageerror', (e) => lines.push('page error: ' + e.message));
    const until = async (what, ms) => {
      const end = Date.now() + ms;
      while (Date.now() < end) {
        if (lines.some((l) => l.includes(what))) return true;
        await new Promise((r) => setTimeout(r, 50));
      }
      return false;
    };

    let t0 = Date.now();
    await page.goto(url, { waitUntil: 'load' });
    check('the menu comes up', await until('DailyReward: shows', 30000), `${Date.now() - t0} ms, cold`);
    await page.touchscreen.tap(822, 18);  // the sound switch, top right
    check('the sound switch writes the store', await until('store: volume = 0', 5000));
    await new Promise((r) => setTimeout(r, 2000));  // the save folder is copied within a second
    lines = [];
    t0 = Date.now();
    await page.reload({ waitUntil: 'load' });
    const menu = await until('DailyReward: shows', 30000);
    check('the menu comes up again', menu, `${Date.now() - t0} ms, warm cache`);
    check('the saved sound switch survived the reload', await until('sound off', 3000));
    await page.touchscreen.tap(270, 49);  // Quick play
    check('a tap on Quick play starts level 1', await until('scene: Menu -> L_1', 10000));
    await new Promise((r) => setTimeout(r, 2500));
    await page.screenshot({ path: shot });
    // The canvas read back right after the game's frame (in a later callback of the same animation
    // frame): the colours in it, and the light pixels of the HUD's top line.
    const seen = await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => {
      const c = document.getElementById('canvas');
      const t = document.createElement('canvas');
      t.width = 128;
      t.height = 64;
      const g = t.getContext('2d');
      g.drawImage(c, 0, 0, t.width, t.height);
      const d = g.getImageData(0, 0, t.width, t.height).data;
      const colours = new Set();
      let hud = 0;
      for (let i = 0; i < d.length; i += 4) {
        colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
        if (i < t.width * 4 * 4 && d[i] > 180 && d[i + 1] > 180 && d[i + 2] > 180) ++hud;
      }
      done({ colours: colours.size, hud });
    })));
    check('the level is drawn (not a blank canvas)', seen.colours > 20, `${seen.colours} colours`);
    check('the HUD shows on its top line', seen.hud > 5, `${seen.hud} light pixels`);
    const errors = lines.filter((l) => l.startsWith('page error'));
    check('no page errors', errors.length === 0, errors.join('; '));
  } finally {
    await browser.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }

  const off = await launch(['--disable-webgl']);
  try {
    const page = await off.browser.newPage();
    await page.goto(url, { waitUntil: 'load' });
    const text = await page.evaluate(() => document.body.innerText);
    check('a browser without WebGL 2 is told so', text.includes('needs WebGL 2'));
  } finally {
    await off.browser.close();
    fs.rmSync(off.dir, { recursive: true, force: true });
  }
  const failed = results.filter((r) => !r).length;
  console.log(`${results.length - failed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

main().catch((e) => {
  console.log('FAILED: ' + e.message);
  console.log(`${results.filter((r) => r).length} passed, ${results.filter((r) => !r).length + 1} failed`);
  process.exit(1);
});
