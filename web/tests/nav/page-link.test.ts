// Every link to a page goes through PageLink, which fetches no page ahead of the user.
import { expect, it } from "vitest";

import { sourcesMatching } from "../support/sources";

it("no component but the page link builds on Next's link", () => {
  expect(sourcesMatching(/from ["']next\/link["']/)).toEqual(["components/nav/page-link.tsx"]);
});
