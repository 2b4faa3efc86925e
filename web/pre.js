// Runs inside the game's module before it starts: the progress store lives in IndexedDB (IDBFS at
// /bulwark), loaded before main and copied back after every save. A browser that refuses storage,
// or has no room left, still plays; the page says once that progress cannot be kept.
(function () {
  const storeDir = "/bulwark";
  let persistent = true, syncing = false, again = false, warned = false;

  function cannotKeep(reason) {
    persistent = false;
    if (warned) return;
    warned = true;
    const text = "Progress cannot be kept: " + reason;
    if (Module.print) Module.print(text); else console.log(text);
    if (Module.bulwarkSay) Module.bulwarkSay("Your progress cannot be kept in this browser: you can play, but it will start from the beginning next time.");
  }

  function why(err) {
    return (err && (err.message || err.name)) ? (err.name && err.message ? err.name + ": " + err.message : (err.message || err.name)) : String(err);
  }

  function sync() {
    if (!persistent) return;
    if (syncing) { again = true; return; }
    syncing = true;
    // One IndexedDB transaction per sync: a tab closed half-way keeps the previous file whole.
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) { cannotKeep(why(err)); return; }
      if (again) { again = false; sync(); }
    });
  }

  // Every write into the store's folder marks it; the game calls bulwarkAfterFrame at the end of
  // each frame, so a save is on its way to IndexedDB in the frame that made it.
  let written = false;
  function watchWrites() {
    const ops = MEMFS.ops_table && MEMFS.ops_table.file && MEMFS.ops_table.file.stream;
    if (!ops) return;
    const write = ops.write;
    ops.write = function (stream) {
      if (stream.path && stream.path.startsWith(storeDir + "/")) written = true;
      return write.apply(this, arguments);
    };
  }
  Module.bulwarkAfterFrame = function () {
    if (!written) return;
    written = false;
    // A save in the same millisecond as the last copied one still counts as a change to copy.
    try {
      const node = FS.lookupPath(storeDir + "/progress.db").node;
      node.timestamp = Math.max(Date.now(), (Number(node.timestamp) || 0) + 1);
    } catch (e) { /* no file yet: nothing to date */ }
    sync();
  };

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(storeDir);
    try {
      FS.mount(IDBFS, {}, storeDir);
      watchWrites();
    } catch (e) {
      cannotKeep(why(e));
      return;
    }
    addRunDependency("bulwark-store");
    let loaded = false;
    const done = function (err) {
      if (loaded) return;
      loaded = true;
      if (err) cannotKeep(why(err));
      removeRunDependency("bulwark-store");
    };
    // A browser that neither opens nor refuses the database must not hold the game back.
    setTimeout(function () { done(new Error("the browser's storage did not answer")); }, 5000);
    try {
      if (typeof indexedDB === "undefined" || !indexedDB) throw new Error("this browser has no IndexedDB");
      FS.syncfs(true, done);
    } catch (e) {
      done(e);
    }
  });
})();
