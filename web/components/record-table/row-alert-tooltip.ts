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
  readonly element: HTMLDivElement;
}

const dialogOpen = () => document.querySelector('[role="dialog"], [role="alertdialog"]') !== null;

/** The zoom-corrected place of the tooltip for a point in screen pixels. */
export function tooltipPosition(x: number, y: number, scale: { sx: number; sy: number }) {
  return { left: x / scale.sx, top: (y - 8) / scale.sy };
}

export function createRowAlertTooltip(): RowAlertTooltip {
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
  document.body.appendChild(el);
  let scale = { sx: 1, sy: 1 };
  const hide = () => {
    el.style.display = "none";
  };
  document.addEventListener("click", hide, true);
  document.addEventListener("pointerdown", hide, true);
  return {
    element: el,
    show(message, severity, x, y) {
      if (dialogOpen()) return;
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
      document.removeEventListener("click", hide, true);
      document.removeEventListener("pointerdown", hide, true);
      el.remove();
    },
  };
}
