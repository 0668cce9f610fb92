// Measures handlebars.js compiling and rendering one template afresh each time, as the program
// renders its prompts. Input: a JSON file {"template": text, "data": value} and a duration in
// milliseconds; output: {"ns_per_render": number, "renders": count}.
'use strict';
const fs = require('fs');
const Handlebars = require('handlebars');

const { template, data } = JSON.parse(fs.readFileSync(process.argv[2], 'utf8'));
const budgetNs = BigInt(Math.round(Number(process.argv[3] || 1000) * 1e6));
let sink = 0;
for (let i = 0; i < 200; i++) sink += Handlebars.compile(template)(data).length; // warm-up
let renders = 0;
const start = process.hrtime.bigint();
let elapsed = 0n;
while (elapsed < budgetNs) {
  for (let i = 0; i < 50; i++) sink += Handlebars.compile(template)(data).length;
  renders += 50;
  elapsed = process.hrtime.bigint() - start;
}
process.stdout.write(JSON.stringify({ ns_per_render: Number(elapsed) / renders, renders, sink }));
