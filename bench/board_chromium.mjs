// The board benchmark in Debian's Chromium (playwright-core from page/node_modules)
// against the built page served on loopback. Prints the probe's results as JSON.
// Usage: node bench/board_chromium.mjs --dist DIR --options JSON
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

const here = import.meta.dirname;
const pageDir = resolve(here, "../page");
const { values: args } = parseArgs({
  options: { dist: { type: "string", default: resolve(here, "../dist") }, options: { type: "string" } },
});
const options = JSON.parse(args.options);
const requireFromPage = createRequire(join(pageDir, "package.json"));
const { chromium } = requireFromPage("playwright-core");
const { serveDirectory } = await import(pathToFileURL(join(pageDir, "tests/browser/static-server.mjs")).href);
const probe = readFileSync(join(here, "board_probe.js"), "utf8");

const server = await serveDirectory(args.dist);
const profile = mkdtempSync(join(tmpdir(), "velmoor-bench-"));
let context;
try {
  context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    viewport: { width: options.width, height: options.height },
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--no-first-run"],
  });
  const page = context.pages()[0] ?? (await context.newPage());
  await page.goto(server.url);
  await page.addScriptTag({ content: probe });
  const result = await page.evaluate((o) => window.velmoorBoardBench(o), options);
  process.stdout.write(JSON.stringify(result) + "\n");
} finally {
  await context?.close();
  await server.close();
  rmSync(profile, { recursive: true, force: true });
}
