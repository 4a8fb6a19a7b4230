(() => {
  "use strict";
  if (window.__TOVRIN__) return;
  const fetchNative = window.fetch.bind(window);
  const listeners = new Map();

  async function invoke(command, args, options) {
    const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    const headers = Object.assign({}, options && options.headers ? options.headers : {});
    headers["Content-Type"] = raw ? "application/octet-stream" : "application/json";
    // Bytes with the command's other arguments beside them (a header carries Latin-1 only), and
    // their length, so a body cut short is refused.
    if (raw && options && options.args) {
      headers["X-Tovrin-Args"] = encodeURIComponent(JSON.stringify(options.args));
      headers["X-Tovrin-Body-Length"] = String(args.byteLength);
    }
    const response = await fetchNative("ipc://localhost/" + encodeURIComponent(command), {
      method: "POST",
      body: raw ? args : JSON.stringify(args === undefined ? {} : args),
      headers,
    });
    if (!response.ok) throw await response.text();
    // Bytes (a file read) come back as an ArrayBuffer, everything else as JSON.
    const binary = (response.headers.get("Content-Type") || "").startsWith("application/octet-stream");
    const parted = response.headers.get("X-Tovrin-Answer-Parts");
    if (parted) return await partedAnswer(response, parted, binary);
    const streamed = response.headers.get("X-Tovrin-Answer-Stream");
    if (streamed) return await streamedAnswer(streamed);
    if (binary) return await response.arrayBuffer();
    const text = await response.text();
    return text.length ? JSON.parse(text) : null;
  }

  // A large answer comes in parts, each cut between characters: this response is the first, and its
  // header names the rest, which are fetched side by side (WebKit hands each response over in small
  // pieces, one after another). A part that fails fails the call.
  async function partedAnswer(first, parted, binary) {
    const [token, count] = parted.split(" ");
    const read = (response) => (binary ? response.arrayBuffer() : response.text());
    const part = async (index) => {
      const response = await fetchNative("ipc://localhost/.answer/" + token + "/" + index, { method: "POST" });
      if (!response.ok) throw await response.text();
      return await read(response);
    };
    const rest = Array.from({ length: Number(count) - 1 }, (_, i) => part(i + 1));
    const parts = await Promise.all([read(first), ...rest]);
    if (!binary) return JSON.parse(parts.join(""));
    const whole = new Uint8Array(parts.reduce((size, piece) => size + piece.byteLength, 0));
    let at = 0;
    for (const piece of parts) {
      whole.set(new Uint8Array(piece), at);
      at += piece.byteLength;
    }
    return whole.buffer;
  }

  // An array answer handed over while its command still runs: pieces of elements, asked for one
  // by one (a few asks waiting at once, each answered once its piece is done) and parsed as they
  // come, then the order the elements go in. A failure, also one after some pieces, fails the call.
  async function streamedAnswer(token) {
    const pieces = [];
    const refused = [];
    let order = null;
    let end = Infinity;
    let next = 0;
    const ask = async () => {
      while (order === null) {
        const index = next++;
        const response = await fetchNative("ipc://localhost/.answer/" + token + "/" + index, { method: "POST" });
        // An ask past the end may find the answer already let go, and its refusal may come in
        // before the end itself has been read: what a refusal means is known once every ask is back.
        if (!response.ok) {
          refused.push({ index, text: await response.text() });
          return;
        }
        const text = await response.text();
        if (response.headers.get("X-Tovrin-Answer-End") !== null) {
          order = JSON.parse(text);
          end = Math.min(end, index);
        } else pieces[index] = JSON.parse(text);
      }
    };
    await Promise.all(Array.from({ length: 4 }, ask));
    // Past the end nothing is missing; before it, or with no end at all, the call fails.
    const failed = refused.filter((ask) => ask.index < end).sort((a, b) => a.index - b.index);
    if (failed.length) throw failed[0].text;
    const elements = [];
    for (let i = 0; i < pieces.length; i++) {
      if (!pieces[i]) throw "The answer is no longer held. Try again.";
      for (const element of pieces[i]) elements.push(element);
    }
    if (elements.length !== order.length) throw "The answer is no longer held. Try again.";
    return order.map((index) => elements[index]);
  }

  function listen(event, handler) {
    let set = listeners.get(event);
    if (!set) listeners.set(event, (set = new Set()));
    const entry = (payload) => handler(payload);
    set.add(entry);
    return () => set.delete(entry);
  }

  function deliver(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const handler of Array.from(set)) {
      try { handler(payload); } catch (error) { console.error(error); }
    }
  }

  function convertFileSrc(path) {
    return "asset://localhost/" + encodeURIComponent(path);
  }

  // Links meant for a new window, or clicked with Ctrl or Shift, open in the system's handler.
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
    if (!link) return;
    if (link.target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try { url = new URL(link.href); } catch (error) { return; }
    if (!["http:", "https:", "mailto:", "tel:"].includes(url.protocol)) return;
    event.preventDefault();
    invoke("plugin:opener|open_url", { url: url.href }).catch((error) => console.error(error));
  });

  // The file addresses of a drop from another program, which the view itself withholds from
  // getData("text/uri-list"); the shell hands them over just before the drop event.
  let droppedUris = null;
  window.addEventListener("drop", (event) => {
    const uris = droppedUris;
    droppedUris = null;
    const transfer = event.dataTransfer;
    if (!uris || !transfer) return;
    const read = transfer.getData.bind(transfer);
    Object.defineProperty(transfer, "getData", {
      configurable: true,
      value: (type) => {
        const value = read(type);
        return !value && String(type).toLowerCase() === "text/uri-list" ? uris : value;
      },
    });
  }, true);

  // The shell sends a mark (the F24 key) through the page's key queue behind the keys typed so far:
  // once its key-down is here, every key before it has been handled. The mark is no key of the page.
  let keyMarks = 0;
  const markWaiters = [];
  const takeMark = (event) => {
    // A keymap without F24 leaves the key unnamed; its key code (0x87) still says which it is.
    const isMark = event.key === "F24" || (event.key === "Unidentified" && event.keyCode === 0x87);
    if (!isMark || !event.isTrusted) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.type !== "keydown") return;
    keyMarks += 1;
    for (let i = markWaiters.length - 1; i >= 0; i--) {
      if (markWaiters[i].n <= keyMarks) markWaiters.splice(i, 1)[0].resolve();
    }
  };
  window.addEventListener("keydown", takeMark, true);
  window.addEventListener("keyup", takeMark, true);

  // The keys the page has taken, counted as the shell counts the ones it gives: the page says
  // where its keys go and which a save has kept, so that what a crash would lose can be kept.
  // Neither counts a modifier key on its own (the shell leaves out the same keys).
  const modifierKeys = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "Super", "Hyper", "OS", "CapsLock",
    "NumLock", "ModeChange"]);
  let keysTaken = 0;
  // The page also says, soon after keys, how far it has taken them, wherever they went: keys after
  // that the shell keeps even when the page had not said which note they were for.
  let seenTimer = 0;
  window.addEventListener("keydown", (event) => {
    if (!event.isTrusted || event.key === "F24" || (event.key === "Unidentified" && event.keyCode === 0x87)) return;
    if (modifierKeys.has(event.key)) return;
    keysTaken += 1;
    if (!seenTimer) {
      seenTimer = setTimeout(() => {
        seenTimer = 0;
        typedKeys("seen/" + keysTaken).catch(() => {});
      }, 200);
    }
  }, true);
  const typedKeys = (path) => fetchNative("ipc://localhost/.keys/" + path, { method: "POST" }).then(async (response) => {
    if (!response.ok) throw await response.text();
    return response.json();
  });
  // A target is "<note id>[/body/<line>/<offset>|/title/<start>/<end>]", the id URI-encoded.
  const typing = Object.freeze({
    taken: () => keysTaken,
    into: (target) => typedKeys("typing/" + keysTaken + (target ? "/" + target : "")),
    kept: (through, target) => typedKeys("kept/" + through + "/" + target),
    unsaved: () => typedKeys("unsaved"),
    putBack: () => typedKeys("put-back"),
  });
  function keyMark(n) {
    return keyMarks >= n ? Promise.resolve(n) : new Promise((resolve) => markWaiters.push({ n, resolve: () => resolve(n) }));
  }

  // Work the page does before its window goes (writing every note to its file); the shell waits
  // for it when the window is closed.
  const closingWork = new Set();
  function beforeClose(work) {
    closingWork.add(work);
    return () => closingWork.delete(work);
  }
  async function closing() {
    await Promise.all(Array.from(closingWork, (work) => Promise.resolve().then(work).catch((error) => console.error(error))));
  }

  Object.defineProperty(window, "__TOVRIN_DROP__", {
    value: (uris) => { droppedUris = String(uris); }, writable: false, configurable: false, enumerable: false,
  });
  Object.defineProperty(window, "__TOVRIN__", {
    value: Object.freeze({ invoke, listen, convertFileSrc, keyMark, beforeClose, closing, typing }),
    writable: false, configurable: false, enumerable: false,
  });
  Object.defineProperty(window, "__TOVRIN_DELIVER__", {
    value: deliver, writable: false, configurable: false, enumerable: false,
  });
})();
