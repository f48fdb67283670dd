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
    reporters: ["default", "./tests/plain-summary-reporter.ts"],
  },
});
