// Benchmark of the page in Chromium: an export of a large .MGB with every
// column, against a page that only reads the same file and downloads it
// unchanged (the browser's dd), in the same run; and the renderer's peak
// memory against that of a 10-member export. Prints the figures.
//
//   node bench.js GENERATOR        (make bench; MGX_PAGE names the page)
//
// Environment: RUNS (default 3), BENCH_MEMBERS (default 1000000).
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const { page: pageFile, names } = require('./support');

const generator = process.argv[2];
const runs = Number(process.env.RUNS || 3);
const members = Number(process.env.BENCH_MEMBERS || 1000000);
const quiet = ['--no-sandbox', '--disable-background-networking', '--disable-component-update',
               '--disable-domain-reliability', '--disable-sync', '--no-pings', '--no-first-run'];

// The copy: the browser's fastest read of the file, one arrayBuffer(),
// downloaded unchanged.
const copyPage = `<!DOCTYPE html><meta charset="utf-8"><title>Kopie</title>
<input type="file" id="file">
<script>
document.getElementById('file').addEventListener('change', async (event) => {
  const file = event.target.files[0];
  const bytes = await file.arrayBuffer();
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes]));
  link.download = file.name + '.KOPIE';
  link.click();
});
</script>`;

// The renderers' peak resident memory (VmHWM), in KiB.
async function rendererPeak(browser) {
  const session = await browser.newBrowserCDPSession();
  const { processInfo } = await session.send('SystemInfo.getProcessInfo');
  let peak = 0;
  for (const p of processInfo.filter((p) => p.type === 'renderer')) {
    const status = fs.readFileSync(`/proc/${p.id}/status`, 'utf8');
    peak = Math.max(peak, Number(/VmHWM:\s+(\d+)/.exec(status)[1]));
  }
  return peak;
}

// One run in a browser of its own, so that its renderer's peak is its own.
async function timed(url, files, start) {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: quiet });
  try {
    const page = await (await browser.newContext({ acceptDownloads: true })).newPage();
    await page.goto(url);
    const downloaded = page.waitForEvent('download', { timeout: 600000 });
    const began = await start(page, files);
    // A message on the way (the warning on lines a spreadsheet splits comes
    // before the download) is answered as a treasurer would, with its first
    // button.
    let finished = false;
    const saved = downloaded.then((download) => download.path());
    saved.finally(() => { finished = true; }).catch(() => {});
    while (!finished) {
      const button = page.locator('dialog[open] button').first();
      if (await button.count())
        await button.click().catch(() => {});
      await Promise.race([saved, new Promise((resolve) => setTimeout(resolve, 50))]);
    }
    await saved;
    const seconds = (Date.now() - began) / 1000;
    const peak = await rendererPeak(browser);
    return { seconds, peak };
  } finally {
    await browser.close();
  }
}

async function exportPage(page, files) {
  await page.waitForSelector('main[data-exports]');
  await page.locator('input[type=file]').setInputFiles(files);
  await page.waitForFunction(() => document.getElementById('Edit1').value !== '');
  await page.getByRole('radio', { name: names.header, exact: true }).check();
  for (const name of [names.rateName, names.rateAmount, names.paid])
    await page.getByRole('checkbox', { name, exact: true }).check();
  // The preview and the Beitragsübersicht, which reads the whole member
  // file, have run by then: the export alone is timed.
  await page.waitForSelector('#summary:not([hidden])', { timeout: 600000 });
  await page.waitForSelector('#preview:not([hidden])');
  const began = Date.now();
  await page.getByRole('button', { name: names.ok, exact: true }).click();
  return began;
}

async function copy(page, files) {
  const began = Date.now();
  await page.locator('#file').setInputFiles(files[0]);
  return began;
}

(async () => {
  const work = fs.mkdtempSync(path.join(process.env.BENCH_DIR || os.tmpdir(), 'mgx-web-bench-'));
  try {
    const big = path.join(work, `M${members}`);
    const small = path.join(work, 'M10');
    execFileSync(generator, ['--format', 'mgb', '--members', String(members), '--seed', '1', big]);
    execFileSync(generator, ['--format', 'mgb', '--members', '10', '--seed', '1', small]);
    const copyFile = path.join(work, 'copy.html');
    fs.writeFileSync(copyFile, copyPage);
    const exportUrl = pathToFileURL(pageFile).href;
    const bigFiles = [big + '.MGB', big + '.BTR'];
    const bytes = fs.statSync(bigFiles[0]).size;

    console.log(`Mitgliederexport im Browser: Chromium ${execFileSync('/usr/bin/chromium', ['--version']).toString().trim()}, ` +
                `${os.cpus().length} CPU, load average ${os.loadavg().map((l) => l.toFixed(2)).join(' ')}`);
    console.log(`Export: ${members.toLocaleString('en')} members (${(bytes / 1e6).toFixed(1)} MB), every column; ` +
                `copy: the same file read by one arrayBuffer() and downloaded unchanged; best of ${runs} runs each`);
    let bestExport = Infinity, bestCopy = Infinity, exportPeak = 0;
    // Round 0 only warms up the page cache and the browser.
    for (let round = 0; round <= runs; round++) {
      const c = await timed(pathToFileURL(copyFile).href, bigFiles, copy);
      const e = await timed(exportUrl, bigFiles, exportPage);
      if (round > 0) {
        bestCopy = Math.min(bestCopy, c.seconds);
        bestExport = Math.min(bestExport, e.seconds);
      }
      exportPeak = Math.max(exportPeak, e.peak);
    }
    let smallPeak = 0;
    for (let round = 0; round < runs; round++)
      smallPeak = Math.max(smallPeak, (await timed(exportUrl, [small + '.MGB', small + '.BTR'], exportPage)).peak);

    const ratio = bestExport / bestCopy;
    const above = (exportPeak - smallPeak) / 1024;
    console.log('');
    console.log('| Members | Export s | Copy s | Export / copy | Renderer peak | 10-member peak | Above |');
    console.log('|--------:|---------:|-------:|--------------:|--------------:|---------------:|------:|');
    console.log(`| ${members.toLocaleString('en')} | ${bestExport.toFixed(2)} | ${bestCopy.toFixed(2)} | ` +
                `${ratio.toFixed(2)} | ${(exportPeak / 1024).toFixed(1)} MiB | ` +
                `${(smallPeak / 1024).toFixed(1)} MiB | ${above.toFixed(1)} MiB |`);
    console.log('');
    console.log(`Export / copy: ${ratio.toFixed(2)} (at most 1.5): ${ratio <= 1.5 ? 'ok' : 'ZU LANGSAM'}`);
    console.log(`Renderer peak above a 10-member export: ${above.toFixed(1)} MiB (at most 64): ` +
                `${above <= 64 ? 'ok' : 'ZU VIEL'}`);
    process.exitCode = ratio <= 1.5 && above <= 64 ? 0 : 1;
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
})();
