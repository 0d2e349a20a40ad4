"use client";

import { useState, type ReactNode } from "react";

/**
 * A button that stands in for a menu or popover until it is first used: a grid has one per
 * header and row, and building every menu up front costs more than the rows themselves.
 */
export function LazyTrigger({
  label,
  className,
  slot,
  children,
  render,
}: {
  label: string;
  className?: string;
  slot?: string;
  children?: ReactNode;
  render: (open: boolean, setOpen: (open: boolean) => void) => ReactNode;
}) {
  const [used, setUsed] = useState(false);
  const [open, setOpen] = useState(false);
  if (used) return <>{render(open, setOpen)}</>;
  const start = () => {
    setUsed(true);
    setOpen(true);
  };
  return (
    <button
      type="button"
      aria-label={label}
      data-slot={slot}
      className={className}
      onClick={(e) => e.stopPropagation()}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        e.preventDefault();
        e.stopPropagation();
        start();
      }}
      onKeyDown={(e) => {
        if (e.key === "Enter" || e.key === " " || e.key === "ArrowDown") {
          e.preventDefault();
          start();
        }
      }}
    >
      {children}
    </button>
  );
}
