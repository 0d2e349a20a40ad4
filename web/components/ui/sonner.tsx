"use client";

import { useTheme } from "next-themes";
import { useEffect } from "react";
import { Toaster as Sonner, type ToasterProps } from "sonner";

import { followWrites } from "@/lib/writes/write-toast";

function Toaster(props: ToasterProps) {
  const { theme = "system" } = useTheme();
  useEffect(() => followWrites(), []);
  return (
    <Sonner
      theme={theme as ToasterProps["theme"]}
      className="toaster group"
      style={
        {
          "--normal-bg": "var(--popover)",
          "--normal-text": "var(--popover-foreground)",
          "--normal-border": "var(--border)",
          // A modal dialog turns pointer events off on the body; a toast's action stays clickable.
          pointerEvents: "auto",
        } as React.CSSProperties
      }
      {...props}
    />
  );
}

export { Toaster };
