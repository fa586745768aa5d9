// Reads each workbook named on the command line with SheetJS and with
// ExcelJS (its whole-file reader and its streaming WorkbookReader) and
// prints, as JSON, what each found: for every reader the sheets' names and
// the first sheet's rows, each cell as its text or its number. A reader that
// fails gives its error's text instead.
//
//   node tests/xlsx/read-workbooks.js BOOK.xlsx...
'use strict';
const ExcelJS = require('exceljs');
const XLSX = require('xlsx');

function sheetjs(file) {
  const book = XLSX.readFile(file, { cellStyles: true, cellNF: true });
  const sheet = book.Sheets[book.SheetNames[0]];
  const rows = [];
  const bold = [];
  if (sheet['!ref']) {
    const range = XLSX.utils.decode_range(sheet['!ref']);
    for (let r = range.s.r; r <= range.e.r; ++r) {
      const row = [];
      for (let c = range.s.c; c <= range.e.c; ++c) {
        const cell = sheet[XLSX.utils.encode_cell({ r, c })];
        row.push(cell === undefined ? null : cell.t === 'n' ? { n: cell.v, z: cell.z } : cell.v);
        if (r === 0 && cell && cell.s && cell.s.font && cell.s.font.bold) bold.push(c);
      }
      rows.push(row);
    }
  }
  return { sheets: book.SheetNames, rows, frozen: sheet['!freeze'] || null,
           filter: sheet['!autofilter'] ? sheet['!autofilter'].ref : null };
}

function exceljsValue(cell) {
  const v = cell.value;
  if (v === null || v === undefined) return null;
  if (typeof v === 'number') return { n: v, z: cell.numFmt || null };
  if (typeof v === 'object' && v.richText) return v.richText.map((t) => t.text).join('');
  return v;
}

function exceljsRows(sheet) {
  const rows = [];
  sheet.eachRow({ includeEmpty: true }, (row, number) => {
    const cells = [];
    row.eachCell({ includeEmpty: true }, (cell, column) => { cells[column - 1] = exceljsValue(cell); });
    rows[number - 1] = Array.from(cells, (c) => (c === undefined ? null : c));
  });
  return Array.from(rows, (r) => r || []);
}

async function exceljsFile(file) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(file);
  const sheet = book.worksheets[0];
  const view = (sheet.views || [])[0] || {};
  return { sheets: book.worksheets.map((s) => s.name), rows: exceljsRows(sheet),
           frozen: view.state === 'frozen' ? view.ySplit : null,
           bold: sheet.getRow(1).getCell(1).font ? !!sheet.getRow(1).getCell(1).font.bold : false };
}

async function exceljsStream(file) {
  const reader = new ExcelJS.stream.xlsx.WorkbookReader(file, { sharedStrings: 'cache', styles: 'cache',
                                                                worksheets: 'emit', hyperlinks: 'ignore' });
  const sheets = [];
  let rows = null;
  for await (const sheet of reader) {
    sheets.push(sheet.name);
    if (rows !== null) continue;
    rows = [];
    for await (const row of sheet) {
      const cells = [];
      row.eachCell({ includeEmpty: true }, (cell, column) => { cells[column - 1] = exceljsValue(cell); });
      rows[row.number - 1] = Array.from(cells, (c) => (c === undefined ? null : c));
    }
  }
  return { sheets, rows: Array.from(rows || [], (r) => r || []) };
}

async function main() {
  const out = {};
  for (const file of process.argv.slice(2)) {
    out[file] = {};
    for (const [name, read] of [['SheetJS', sheetjs], ['ExcelJS', exceljsFile],
                                ['ExcelJS WorkbookReader', exceljsStream]]) {
      try {
        out[file][name] = await read(file);
      } catch (error) {
        out[file][name] = { error: String(error && error.stack || error) };
      }
    }
  }
  process.stdout.write(JSON.stringify(out));
}

main();
