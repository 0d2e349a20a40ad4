"use client";
// Puts a narration on the clipboard; a press never reaches the row or cell around it.
import { CheckIcon, CopyIcon } from "lucide-react";
import { useEffect, useState, useTransition, type ComponentProps, type MouseEvent } from "react";
import { toast } from "sonner";

import { Button } from "@/components/ui/button";
import { copyToClipboard } from "@/lib/utils";

const COPIED_MS = 2_000;

export interface CopyNarrationButtonProps {
  text: string | null | undefined;
  className?: string;
  variant?: ComponentProps<typeof Button>["variant"];
  size?: ComponentProps<typeof Button>["size"];
}

export function CopyNarrationButton({ text, className, variant = "ghost", size = "icon" }: CopyNarrationButtonProps) {
  const [copying, startCopy] = useTransition();
  const [copied, setCopied] = useState(false);
  const blank = (text ?? "").trim() === "";

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copy = (event: MouseEvent) => {
    event.stopPropagation();
    if (blank) return;
    // The text goes as it is, untrimmed.
    const value = text ?? "";
    startCopy(async () => {
      const ok = await copyToClipboard(value);
      if (ok) {
        toast.success("Copied to clipboard");
        setCopied(true);
      } else {
        toast.error("Failed to copy");
      }
    });
  };

  const title = blank ? "No narration to copy" : "Copy narration";
  return (
    <Button
      type="button"
      variant={variant}
      size={size}
      className={className}
      disabled={blank || copying}
      title={title}
      aria-label={title}
      onClick={copy}
      onMouseDown={(e) => e.stopPropagation()}
      onDoubleClick={(e) => e.stopPropagation()}
    >
      {copied ? <CheckIcon className="text-green-600" data-copied="" /> : <CopyIcon />}
    </Button>
  );
}
