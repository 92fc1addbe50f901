// Runs the real binding and reply scripts in a JavaScript engine with a
// stand-in window whose external.invoke records what would reach the host.
// Usage: node binding_script_test.js <print_bridge_script>
'use strict';
const assert = require('node:assert/strict');
const {execFileSync} = require('node:child_process');
const vm = require('node:vm');

const printer = process.argv[2];
const script = (...args) => execFileSync(printer, args, {encoding: 'utf8'});

// A new document: its global object is its window; in a frame, its top is
// another window.
function newDocument(inFrame = false) {
  const posted = [];
  const context = vm.createContext({top: inFrame ? {} : undefined});
  vm.runInContext('var window = this; if (!window.top) { window.top = window; }', context);
  vm.runInContext(script('binding', 'qvSaveServer'), context);
  vm.runInContext(script('binding', 'qvChangeServer'), context);
  vm.runInContext(script('marker', 'windows'), context);
  // The channel comes after the bindings: they look it up only when called.
  context.external = {invoke: (text) => posted.push(text)};
  return {context, posted, run: (code) => vm.runInContext(code, context)};
}

async function settled(promise) {
  try {
    return {resolved: await promise};
  } catch (reason) {
    return {rejected: reason};
  }
}

async function main() {
  const page = newDocument();
  const globals = Object.keys(page.context).sort();
  assert.deepEqual(globals,
                   ['QVDesktop', '_rpc', 'external', 'qvChangeServer', 'qvSaveServer', 'top',
                    'window']);
  assert.deepEqual(page.run('JSON.stringify(QVDesktop)'), '{"platform":"windows"}');

  // In a frame (another site's ad or widget, which WebView2 runs these
  // scripts in as well) they define nothing.
  const frame = newDocument(true);
  assert.deepEqual(Object.keys(frame.context).sort(), ['external', 'top', 'window']);
  assert.equal(page.run('window._rpc.nextSeq'), 1);

  const save = page.run('qvSaveServer("alpha")');
  const change = page.run('qvChangeServer()');
  const undefinedArgument = page.run('qvChangeServer(undefined)');
  const two = page.run('qvSaveServer(1, {a: [true, undefined]})');
  assert.deepEqual(page.posted, [
    '{"id":1,"method":"qvSaveServer","params":["alpha"]}',
    '{"id":2,"method":"qvChangeServer","params":[]}',
    '{"id":3,"method":"qvChangeServer","params":[null]}',
    '{"id":4,"method":"qvSaveServer","params":[1,{"a":[true,null]}]}',
  ]);
  assert.equal(page.run('window._rpc.nextSeq'), 5);

  page.run(script('success', '1', 'true'));
  page.run(script('success', '2', 'null'));
  page.run(script('failure', '3', 'function arguments mismatch'));
  page.run(script('failure', '4', 'say "no"\n</script>'));
  assert.deepEqual(await settled(save), {resolved: true});
  assert.deepEqual(await settled(change), {resolved: null});
  assert.deepEqual(await settled(undefinedArgument), {rejected: 'function arguments mismatch'});
  assert.deepEqual(await settled(two), {rejected: 'say "no"\n</script>'});
  // Settled entries are cleared, their names stay.
  assert.deepEqual(Array.from(page.run('Object.keys(window._rpc)')), ['1', '2', '3', '4', 'nextSeq']);
  assert.equal(page.run('window._rpc[1]'), undefined);

  // A reply for a call this document never made stops at its first statement.
  assert.throws(() => page.run(script('success', '9', 'true')), {name: 'TypeError'});
  assert.equal(page.run('"9" in window._rpc'), false);

  // Running a binding script again keeps the registry and its numbering.
  page.run(script('binding', 'qvOther'));
  page.run('qvOther()');
  assert.equal(page.posted.at(-1), '{"id":5,"method":"qvOther","params":[]}');

  // A new document starts again at 1.
  const next = newDocument();
  next.run('qvChangeServer()');
  assert.deepEqual(next.posted, ['{"id":1,"method":"qvChangeServer","params":[]}']);

  // A shell page's key, set by the page itself, goes with each of its calls.
  next.run('window._rpc.page = "0123abcd"');
  next.run('qvSaveServer("x")');
  assert.equal(next.posted.at(-1),
               '{"id":2,"method":"qvSaveServer","params":["x"],"page":"0123abcd"}');
}

main().then(
    () => console.log('binding script: ok'),
    (error) => {
      console.error(error);
      process.exit(1);
    });
