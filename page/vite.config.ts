/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import solid from "vite-plugin-solid";
import tailwindcss from "@tailwindcss/vite";

export default defineConfig({
  base: "/",
  plugins: [solid(), tailwindcss()],
  server: { fs: { allow: [".", "../shell/js"] } }, // the shell's page modules live beside the page
  build: {
    target: "es2022",
    // Keeps the OKLCH colours of the style sheet as written.
    cssTarget: "chrome120",
    outDir: "../dist",
    emptyOutDir: true,
  },
  test: {
    // Unit tests run in node; view tests opt into jsdom with a file comment.
    environment: "node",
    include: ["src/**/*.test.{ts,tsx}"],
    // Rendering the whole board in jsdom takes seconds on a loaded machine; a
    // timeout is a hang detector here, not a speed check.
    testTimeout: 30_000,
    reporters: ["default", "./tests/plain-summary-reporter.ts"],
  },
});
