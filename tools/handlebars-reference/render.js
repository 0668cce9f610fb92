// Renders each case of a JSON file with handlebars.js and prints the results as one JSON array.
// A case is {"template": text, "data": value}; a result is the rendered text, or {"error": text}
// when handlebars.js refuses the template. Used by the template engine's differential test.
'use strict';
const fs = require('fs');
const Handlebars = require('handlebars');

const cases = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const results = cases.map(({ template, data }) => {
  try {
    return Handlebars.compile(template)(data);
  } catch (error) {
    return { error: String(error.message) };
  }
});
process.stdout.write(JSON.stringify(results));
