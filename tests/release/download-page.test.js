// The release's download page in Chromium, opened from the release folder
// with the network cut off, as a club's web space or a USB stick serves it.
// MGX_RELEASE names the folder, MGX_VERSION the version.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { pathToFileURL, fileURLToPath } = require('node:url');
const { chromium } = require('playwright-core');

const dist = path.resolve(process.env.MGX_RELEASE || '');
const version = process.env.MGX_VERSION || '';
const indexUrl = pathToFileURL(path.join(dist, 'index.html')).href;
const { chromiumQuiet: quiet } = require('../web/support');

// The downloads as SHA256SUMS lists them: name and checksum.
function sums() {
  return fs.readFileSync(path.join(dist, 'SHA256SUMS'), 'utf8').trim().split('\n').map((line) => {
    const [sha256, name] = line.split(/ +\*?/);
    return { name, sha256 };
  });
}

describe('Download-Seite / download page', () => {
  let browser, context, page;
  const requests = [];
  before(async () => {
    assert.ok(process.env.MGX_RELEASE && version, 'MGX_RELEASE and MGX_VERSION must be set');
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: quiet });
    context = await browser.newContext({ acceptDownloads: true, offline: true });
    context.on('request', (request) => requests.push(request.url()));
    page = await context.newPage();
    await page.goto(indexUrl);
  });
  after(async () => { await browser?.close(); });

  test('every link leads to a file of the release or a place on the page', async () => {
    const links = await page.$$eval('a[href]', (as) => as.map((a) => a.href));
    assert.ok(links.length >= 8, `only ${links.length} links`);
    for (const link of links) {
      const url = new URL(link);
      assert.equal(url.protocol, 'file:', link);
      const file = fileURLToPath(url.href.replace(/#.*/, ''));
      assert.equal(path.dirname(file), dist, `${link} leads out of the release folder`);
      assert.ok(fs.statSync(file).isFile(), `${link}: no such file`);
      if (url.hash) {
        assert.equal(file, path.join(dist, 'index.html'), link);
        assert.equal(await page.locator(url.hash).count(), 1, `${link}: no such place`);
      }
    }
    // Nothing but links: no picture, style sheet, script or frame to load.
    assert.equal(await page.locator('[src], link[href], script, iframe, object, embed').count(), 0);
  });

  test('no request leaves the page', async () => {
    const resources = await page.evaluate(
      () => performance.getEntriesByType('resource').map((e) => e.name));
    assert.deepEqual([...requests, ...resources].filter((u) => u !== indexUrl), []);
  });

  test('each download: its link, its size and its SHA-256, those of the file', async () => {
    const listed = sums();
    assert.equal(listed.length, 4);
    for (const { name, sha256 } of listed) {
      const bytes = fs.readFileSync(path.join(dist, name));
      assert.equal(crypto.createHash('sha256').update(bytes).digest('hex'), sha256, name);
      const block = page.locator('.file', { has: page.locator(`a[href="${name}"]`) });
      assert.equal(await block.count(), 1, `${name}: no block of its own`);
      assert.equal(await block.locator('.sha256').innerText(), sha256, name);
      const grouped = bytes.length.toLocaleString('de-DE');
      assert.match(await block.locator('.size').innerText(), new RegExp(`\\(${grouped.replace(/\./g, '\\.')} Bytes\\)$`), name);
    }
  });

  test('which file for which computer, and three steps for each', async () => {
    const table = await page.locator('table').innerText();
    const [zip, html, deb, debCli] = [`mitgliederexport-${version}-windows-x64.zip`,
      `mitgliederexport-${version}.html`, `mitgliederexport_${version}_`, `mitgliederexport-cli_${version}_`];
    for (const [computer, file] of [['Windows', zip], ['Mac', html], ['Chromebook', html],
                                    ['Linux', deb], ['Linux', debCli]]) {
      const row = page.locator('tr', { hasText: computer });
      assert.match(await row.innerText(), new RegExp(file.replace(/\./g, '\\.')), `${computer}: ${table}`);
    }
    for (const section of ['windows', 'browser', 'linux']) {
      const steps = page.locator(`#${section} ~ ol`).first();
      assert.equal(await steps.locator('> li').count(), 3, section);
    }
    const windows = await page.locator('#windows ~ ol').first().innerText();
    assert.match(windows, /SmartScreen/);
    assert.match(windows, /„Weitere Informationen“, dann „Trotzdem ausführen“/);
  });

  test('how to check a file on Windows, a Mac and Linux', async () => {
    const check = await page.locator('#pruefen ~ ul').first().innerText();
    assert.match(check, new RegExp(`certutil -hashfile mitgliederexport-${version}-windows-x64\\.zip SHA256`));
    assert.match(check, /shasum -a 256 /);
    assert.match(check, /sha256sum -c .*SHA256SUMS/);
  });

  test('the version on the download page and in the page\'s footer', async () => {
    assert.match(await page.title(), new RegExp(`Mitgliederexport ${version.replace(/\./g, '\\.')} `));
    assert.match(await page.locator('footer').innerText(), new RegExp(`^Mitgliederexport ${version.replace(/\./g, '\\.')}, Stand `));
    const tool = await context.newPage();
    await tool.goto(pathToFileURL(path.join(dist, `mitgliederexport-${version}.html`)).href);
    assert.equal(await tool.locator('#version').innerText(), `Mitgliederexport ${version}`);
    await tool.close();
  });
});
