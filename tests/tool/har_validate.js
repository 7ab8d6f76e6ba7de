// Validates HAR documents with Debian's node-har-validator (the HAR 1.2
// JSON schema). Usage: node har_validate.js FILE... ('-' reads stdin).
// Exit status 0 when every document validates, 1 otherwise, with each
// schema error on stderr.
'use strict';
const fs = require('fs');
// Debian installs node modules under /usr/share/nodejs, which a Node not
// from Debian does not search; the validator's own requires need it too.
process.env.NODE_PATH = [process.env.NODE_PATH, '/usr/share/nodejs'].filter(Boolean).join(':');
require('module').Module._initPaths();
const validator = require('har-validator');

async function validateOne(path) {
  const text = fs.readFileSync(path === '-' ? 0 : path, 'utf8');
  try {
    await validator.har(JSON.parse(text));
    return true;
  } catch (error) {
    const errors = error.errors || [{ message: String(error) }];
    for (const e of errors)
      console.error(`${path}: ${e.instancePath || e.dataPath || ''} ${e.message}` +
                    (e.params ? ' ' + JSON.stringify(e.params) : ''));
    return false;
  }
}

(async () => {
  const paths = process.argv.slice(2);
  if (paths.length === 0) {
    console.error('usage: node har_validate.js FILE...');
    process.exit(2);
  }
  let ok = true;
  for (const path of paths) ok = (await validateOne(path)) && ok;
  process.exit(ok ? 0 : 1);
})();
