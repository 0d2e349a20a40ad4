// One floating element that shows a row's alert at the pointer; moved by direct style changes.
import { measureZoomScale } from "@/components/frame/view-density";
import type { RowAlertSeverity } from "@/lib/records/table";

const COLOURS: Record<RowAlertSeverity, { bg: string; fg: string; border: string }> = {
  warning: { bg: "#fff7e6", fg: "#92400e", border: "#f59e0b" },
  info: { bg: "#eff6ff", fg: "#1e40af", border: "#60a5fa" },
};

export interface RowAlertTooltip {
  show(message: string, severity: RowAlertSeverity, x: number, y: number): void;
  hide(): void;
  destroy(): void;
}

const dialogOpen = () => document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;

/** The zoom-corrected place of the tooltip for a point in screen pixels. */
export function tooltipPosition(x: number, y: number, scale: { sx: number; sy: number }) {
  return { left: x / scale.sx, top: (y - 8) / scale.sy };
}

function tooltipElement(): HTMLDivElement {
  const el = document.createElement("div");
  el.dataset.slot = "row-alert-tooltip";
  el.setAttribute("role", "tooltip");
  Object.assign(el.style, {
    position: "fixed",
    zIndex: "2147483647",
    pointerEvents: "none",
    transform: "translate(-50%, -100%)",
    font: "bold 12px/1.3 var(--font-sans, sans-serif)",
    borderWidth: "1px",
    borderStyle: "solid",
    borderRadius: "6px",
    padding: "6px 12px",
    whiteSpace: "nowrap",
    display: "none",
  });
  return el;
}

/**
 * The tooltip, put in the page the first time it shows: an element added to the body as the
 * table appears would have the engine style the page again before its first paint.
 */
export function createRowAlertTooltip(): RowAlertTooltip {
  let el: HTMLDivElement | null = null;
  let scale = { sx: 1, sy: 1 };
  const hide = () => {
    if (el) el.style.display = "none";
  };
  return {
    show(message, severity, x, y) {
      if (dialogOpen()) return;
      if (!el) {
        el = document.body.appendChild(tooltipElement());
        document.addEventListener("click", hide, true);
        document.addEventListener("pointerdown", hide, true);
      }
      const c = COLOURS[severity];
      el.textContent = message;
      el.style.background = c.bg;
      el.style.color = c.fg;
      el.style.borderColor = c.border;
      if (el.style.display === "none") {
        el.style.display = "block";
        scale = measureZoomScale(el);
      }
      const { left, top } = tooltipPosition(x, y, scale);
      el.style.left = `${left}px`;
      el.style.top = `${top}px`;
    },
    hide,
    destroy() {
      if (!el) return;
      document.removeEventListener("click", hide, true);
      document.removeEventListener("pointerdown", hide, true);
      el.remove();
      el = null;
    },
  };
}
