"use client";

// A link to one of the program's pages. The pages are served by the program itself, so going to
// one fetches it at once; fetching every linked page ahead, on each load of the window, cost the
// load more processor time than the page it loaded.
import Link from "next/link";
import type { ComponentProps } from "react";

export function PageLink(props: Omit<ComponentProps<typeof Link>, "prefetch">) {
  return <Link {...props} prefetch={false} />;
}
