// The picture of the page for the README: docs/web.png, taken by headless
// Chromium with the example member file chosen and every column ticked,
// the Beitragsübersicht under the preview.
//
//   node screenshot.js OUT.png [--dark] [--zoom 2]     (make screenshot-web)
'use strict';
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const { page: pageFile, names } = require('./support');

const out = process.argv[2];
const dark = process.argv.includes('--dark');
const zoom = Number(process.argv[process.argv.indexOf('--zoom') + 1]) || 1;
const examples = path.resolve(__dirname, '..', '..', 'examples');

(async () => {
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
                                          args: ['--no-sandbox', '--disable-background-networking'] });
  try {
    // Zoom as the browser does it: fewer CSS pixels across, each drawn larger.
    const page = await browser.newPage({ viewport: { width: Math.round(900 / zoom), height: 900 },
                                         deviceScaleFactor: zoom,
                                         colorScheme: dark ? 'dark' : 'light', locale: 'de-DE' });
    await page.goto(pathToFileURL(pageFile).href);
    await page.waitForSelector('main[data-exports]');
    await page.locator('input[type=file]').setInputFiles(
      [path.join(examples, 'MITGLIED.MGB'), path.join(examples, 'MITGLIED.BTR')]);
    await page.getByRole('radio', { name: names.header, exact: true }).check();
    for (const name of [names.rateName, names.rateAmount, names.paid])
      await page.getByRole('checkbox', { name, exact: true }).check();
    await page.waitForSelector('#preview:not([hidden]) td');
    await page.waitForSelector('#summary:not([hidden]) td');
    await page.getByRole('textbox', { name: names.target, exact: true }).focus();
    await page.screenshot({ path: out, fullPage: true });
  } finally {
    await browser.close();
  }
})();
