"use client";

import { useEffect, useMemo, useRef } from "react";

import type { AlertPointer } from "./record-table-row";
import { createRowAlertTooltip, type RowAlertTooltip } from "./row-alert-tooltip";

/** The table's one alert tooltip, removed with the table. */
export function useRowAlertTooltip(): AlertPointer {
  const tooltip = useRef<RowAlertTooltip | null>(null);
  useEffect(() => {
    tooltip.current = createRowAlertTooltip();
    return () => {
      tooltip.current?.destroy();
      tooltip.current = null;
    };
  }, []);
  return useMemo(
    () => ({
      show: (message, severity, x, y) => tooltip.current?.show(message, severity, x, y),
      hide: () => tooltip.current?.hide(),
    }),
    [],
  );
}
