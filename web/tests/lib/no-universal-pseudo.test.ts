// @vitest-environment node
import postcss from "postcss";
import { describe, expect, it } from "vitest";

import noUniversalPseudo from "@/lib/build/no-universal-pseudo.cjs";

const run = async (css: string) => (await postcss([noUniversalPseudo()]).process(css, { from: undefined })).css;

describe("no-universal-pseudo", () => {
  it.each([
    // The reset, as the CSS framework writes it and as its minifier does.
    ["*, ::after, ::before, ::backdrop, ::file-selector-button { margin: 0 }", "*, ::backdrop, ::file-selector-button { margin: 0 }"],
    ["*,:before,:after,::backdrop{--tw-x:0}", "*,::backdrop{--tw-x:0}"],
    ["*, *::before, *::after { transition: none }", "* { transition: none }"],
    ["*, ::before, ::after { transition: none }", "* { transition: none }"],
    // A pseudo-element of a chosen element, or a list with anything but the universal selector.
    [".row-glyph::before { content: \"\" }", ".row-glyph::before { content: \"\" }"],
    ["::before, ::after { color: red }", "::before, ::after { color: red }"],
    ["*, .a::before { color: red }", "*, .a::before { color: red }"],
    ["* { border-color: red }", "* { border-color: red }"],
    ["@layer base { *, ::after, ::before { padding: 0 } }", "@layer base { * { padding: 0 } }"],
  ])("%s", async (input, expected) => {
    expect(await run(input)).toBe(expected);
  });
});
