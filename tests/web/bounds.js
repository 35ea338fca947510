// Bounds for the steps of a browser test that talk to other processes: a wait that ends
// with the step's name when the other side never answers, and a child stopped with its
// whole process group (the driver's browser, its web and network processes) and reaped.
'use strict';

// A step that did not finish in its time: the browser or its driver stuck, not a fault seen
// in the page. A test may start the browser once more for it.
class Stuck extends Error {}

// promise's value, or a Stuck error naming what when it takes longer than ms.
async function within(promise, ms, what) {
  let timer;
  const late = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Stuck(what + ': nothing within ' + ms + ' ms')), ms);
  });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

const ended = (child) => child.exitCode !== null || child.signalCode !== null;

// A signal to the child's process group (it was spawned detached, as its leader); the group
// may be gone.
function signalGroup(child, signal) {
  try {
    process.kill(-child.pid, signal);
  } catch (e) {
    if (e.code !== 'ESRCH') throw e;
  }
}

// Stops a child spawned detached: SIGTERM to its group, SIGKILL when it has not ended in
// grace ms, and SIGKILL once more for what it left in the group. Its pipes are closed here,
// as a grandchild that holds them would keep this process waiting for their end.
async function stop(child, grace = 3000) {
  if (child.pid === undefined) return;
  const exit = ended(child) ? Promise.resolve() :
                              new Promise((resolve) => child.once('exit', resolve));
  signalGroup(child, 'SIGTERM');
  try {
    await within(exit, grace, 'the end of ' + child.spawnfile);
  } catch {
    signalGroup(child, 'SIGKILL');
    await within(exit, grace, 'the end of ' + child.spawnfile + ' after SIGKILL');
  } finally {
    signalGroup(child, 'SIGKILL');
    for (const stream of child.stdio) if (stream) stream.destroy();
  }
}

module.exports = {Stuck, within, stop};
