// The Worker that runs the export: the WebAssembly of form/ and export/, and
// MgxHost, through which it asks the page for what lies outside the Worker
// (the files' bytes, the user's answers) and hands it the target's bytes.
'use strict';

let nextCall = 1;
const waiting = new Map();
let cancelled = false;
// Whether this export goes into a file the user picked, not into Blobs.
let streaming = false;
let lastProgress = 0;

// A question to the page; the answer comes back as a 'reply'.
function ask(method, args, transfer = []) {
  const id = nextCall++;
  return new Promise((resolve) => {
    waiting.set(id, resolve);
    postMessage({ kind: 'call', id, method, args }, transfer);
  });
}

// The buffers the page reads the files' slices into: each goes to the page
// and comes back with the bytes, so a large file leaves no buffer behind per
// slice (the engine would gather tens of MiB of them before collecting).
// Two take turns: one the export copies from, one the page fills.
let spare = null;
let lent = null;
// The export reads a file slice after slice. The one after the slice just
// read is asked for at once, so that the page reads it while the export
// works through this one. Each call to the form starts without it, so no
// call gets bytes read before it began.
let ahead = null;

// The first read of each call to the form tells the page to begin afresh.
let fresh = true;

function askRead(file, offset, count) {
  const buffer = spare && spare.byteLength >= count ? spare : new ArrayBuffer(count);
  spare = null;
  const first = fresh;
  fresh = false;
  return ask('read', [file, offset, count, buffer, first], [buffer]);
}

// An export the user asked for does not wait for a Beitragsübersicht still
// being counted: the count stops at its next read and is made again later.
let exportAsked = false;
let counting = false;

async function read(file, offset, count) {
  if (counting && exportAsked)
    return null;
  // The bytes handed out before have been copied into the WebAssembly's
  // memory by now.
  if (lent)
    spare = lent;
  lent = null;
  const next = ahead && ahead.file === file && ahead.offset === offset && ahead.count >= count
    ? ahead.reply : askRead(file, offset, count);
  ahead = null;
  const reply = await next;
  if (reply === null)
    return null;
  lent = reply.buffer;
  if (reply.length >= count)
    ahead = { file, offset: offset + count, count, reply: askRead(file, offset + count, count) };
  // A slice read ahead may hold more than the export asks for now (the
  // file's last slice, of a file that grew since it was chosen).
  return new Uint8Array(reply.buffer, 0, Math.min(reply.length, count));
}

self.MgxHost = {
  // The bytes of a chosen file; null when the browser cannot read it.
  read,
  // The bytes go straight from the WebAssembly's memory into a Blob, which
  // the page only holds: no copy of them stays behind in either heap.
  write: (bytes) => {
    if (!streaming) {
      postMessage({ kind: 'write', part: new Blob([bytes]) });
      return;
    }
    // Into a file the user picked: the bytes themselves, which the browser
    // keeps nowhere but in the page until they are written.
    const copy = bytes.slice();
    postMessage({ kind: 'write', part: copy.buffer }, [copy.buffer]);
  },
  truncate: (length) => postMessage({ kind: 'truncate', length }),
  showMessage: (text, caption, style, buttons) =>
    ask('message', [text, caption, style, buttons]),
  cancelRequested: () => cancelled,
  progress: (done, size) => {
    const now = Date.now();
    if (now - lastProgress < 100 && done < size)
      return;
    lastProgress = now;
    postMessage({ kind: 'progress', done, size });
  },
};

const started = MitgliederexportModule().then((Module) => {
  const form = new Module.WebForm();
  return { Module, form };
});

// The WebAssembly runs one call at a time: a suspended export must not be
// entered again by a preview.
let queue = Promise.resolve();
function serially(task) {
  const done = queue.then(() => {
    ahead = null;
    fresh = true;
    return task();
  });
  queue = done.catch(() => {});
  return done;
}

// The page's edits reach the form only through edit, in the order the user
// made them; every other call works on the form as they left it.
const methods = {
  async start({ Module, form }) {
    return { design: Module.WebForm.design(), texts: Module.WebForm.pageTexts(), state: form.state() };
  },
  async edit({ form }, changes) {
    return form.edit(changes);
  },
  async choose({ Module, form }, files) {
    const { member, held, note } = Module.WebForm.chooseFiles(files);
    return { state: member ? form.browse(member) : form.state(), held, note };
  },
  async preview({ form }) {
    return await form.preview();
  },
  async summary({ form }) {
    if (exportAsked)
      return { later: true };
    counting = true;
    try {
      const summary = await form.summary();
      return exportAsked ? { later: true } : summary;
    } finally {
      counting = false;
    }
  },
  async exportFile({ form }, intoFile) {
    exportAsked = false;
    streaming = Boolean(intoFile);
    lastProgress = 0;
    return await form.exportFile();
  },
  async reset({ form }) {
    return form.reset();
  },
};

// A fault of the Worker's own code or of its WebAssembly that no answer
// carries (a suspended export never resumes): the page learns it is broken.
self.addEventListener('error', () => postMessage({ kind: 'broken' }));
self.addEventListener('unhandledrejection', () => postMessage({ kind: 'broken' }));

onmessage = ({ data }) => {
  if (data.kind === 'reply') {
    const resolve = waiting.get(data.id);
    waiting.delete(data.id);
    resolve(data.value);
  } else if (data.kind === 'cancel') {
    cancelled = true;
  } else if (data.kind === 'call') {
    // Abbrechen pressed from now on stops this export, even while it still
    // waits for a preview before it; one pressed for an earlier export no
    // longer counts.
    if (data.method === 'exportFile') {
      cancelled = false;
      exportAsked = true;
    }
    // Each answer goes out before the next call starts, so that the page
    // hears of a choice before the reads of the export after it.
    started.then((instance) => serially(() => methods[data.method](instance, ...data.args).then(
      (value) => postMessage({ kind: 'reply', id: data.id, value }),
      (error) => postMessage({ kind: 'reply', id: data.id, error: String(error) }),
    )));
  }
};
