"use client";
// A modal list, menu or dialog locks the body's scrolling with a style sheet that the first one
// open puts in and the last one closed takes out. Taking a sheet out makes WebKit restyle the
// whole page, some 70 ms on a record page at every close. The working pages never scroll the
// body, so they hold a lock of their own while they show: the sheet stays in, and the layers'
// opening and closing only count.
import { RemoveScrollBar } from "react-remove-scroll-bar";

export function HeldScrollLock() {
  return <RemoveScrollBar />;
}
