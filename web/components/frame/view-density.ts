import { STORAGE_KEYS } from "@/lib/constants";

export type ViewDensity = "compact" | "normal" | "comfortable";

export const DEFAULT_VIEW_DENSITY: ViewDensity = "normal";

export const VIEW_DENSITY_OPTIONS: ReadonlyArray<{
  value: ViewDensity;
  label: string;
  description: string;
}> = [
  {
    value: "compact",
    label: "Compact",
    description: "Smaller text, padding and rows — fits more on screen",
  },
  { value: "normal", label: "Normal", description: "Default size" },
  {
    value: "comfortable",
    label: "Comfortable",
    description: "Larger text, padding and rows — easier to read",
  },
];

const ZOOM_FACTORS: Record<string, string | undefined> = {
  compact: "0.875",
  comfortable: "1.125",
};

function isViewDensity(value: unknown): value is ViewDensity {
  return value === "compact" || value === "normal" || value === "comfortable";
}

export function getViewDensity(): ViewDensity {
  try {
    const stored = window.localStorage.getItem(STORAGE_KEYS.VIEW_DENSITY);
    return isViewDensity(stored) ? stored : DEFAULT_VIEW_DENSITY;
  } catch {
    return DEFAULT_VIEW_DENSITY;
  }
}

export function applyViewDensity(value: ViewDensity, root: HTMLElement = document.documentElement) {
  const factor = ZOOM_FACTORS[value];
  if (!factor) {
    root.style.removeProperty("zoom");
    root.style.removeProperty("--app-zoom");
    root.style.removeProperty("--app-zoom-inverse");
    return;
  }
  root.style.setProperty("zoom", factor);
  root.style.setProperty("--app-zoom", factor);
  root.style.setProperty("--app-zoom-inverse", String(1 / Number(factor)));
}

export function setViewDensity(value: ViewDensity) {
  try {
    window.localStorage.setItem(STORAGE_KEYS.VIEW_DENSITY, value);
  } catch {
    // The change still applies to the open page.
  }
  applyViewDensity(value);
}

function positiveFinite(n: number): boolean {
  return Number.isFinite(n) && n > 0;
}

// Screen pixels moved per CSS pixel of left/top; engines differ in whether zoom is included.
export function measureZoomScale(element: HTMLElement): { sx: number; sy: number } {
  const { left, top } = element.style;
  element.style.left = "0px";
  element.style.top = "0px";
  const a = element.getBoundingClientRect();
  element.style.left = "1000px";
  element.style.top = "1000px";
  const b = element.getBoundingClientRect();
  element.style.left = left;
  element.style.top = top;
  let sx = (b.left - a.left) / 1000;
  let sy = (b.top - a.top) / 1000;
  if (!positiveFinite(sx) || !positiveFinite(sy)) {
    const scale = documentScale();
    if (!positiveFinite(sx)) sx = scale;
    if (!positiveFinite(sy)) sy = scale;
  }
  return { sx, sy };
}

function documentScale(): number {
  const root = document.documentElement;
  const rendered = root.getBoundingClientRect().width / root.offsetWidth;
  if (positiveFinite(rendered)) return rendered;
  const zoom = Number(root.style.getPropertyValue("zoom"));
  if (positiveFinite(zoom)) return zoom;
  return 1;
}

// Window pixels per unit of getBoundingClientRect. Chromium's rectangles include the density's
// zoom, WebKit's leave it out: the root's rectangle beside its layout width tells which.
export function clientRectScale(): number {
  const root = document.documentElement;
  const zoom = Number(root.style.getPropertyValue("zoom")) || 1;
  const scale = zoom / (root.getBoundingClientRect().width / root.offsetWidth);
  return positiveFinite(scale) ? scale : 1;
}

// Runs as the body's first element, before the first paint, so the page never jumps in size.
export const VIEW_DENSITY_SCRIPT = `(function(){try{var r=document.documentElement;var d=null;try{d=localStorage.getItem(${JSON.stringify(
  STORAGE_KEYS.VIEW_DENSITY,
)})}catch(e){}var z=d==="compact"?"0.875":d==="comfortable"?"1.125":null;if(z){r.style.setProperty("zoom",z);r.style.setProperty("--app-zoom",z);r.style.setProperty("--app-zoom-inverse",String(1/Number(z)))}var p=document.createElement("div");p.style.cssText="position:fixed;left:-9999px;top:0;width:100px;height:10px;zoom:2;visibility:hidden;pointer-events:none";r.appendChild(p);if(p.getBoundingClientRect().width>150)r.classList.add("popper-zoom-fix");r.removeChild(p)}catch(e){}})();`;
