"use client";

import * as DialogPrimitive from "@radix-ui/react-dialog";
import { XIcon } from "lucide-react";
import { useCallback, useMemo, useRef, type ComponentProps } from "react";

import { cn } from "@/lib/utils";

function Dialog(props: ComponentProps<typeof DialogPrimitive.Root>) {
  return <DialogPrimitive.Root data-slot="dialog" {...props} />;
}

function DialogTrigger(props: ComponentProps<typeof DialogPrimitive.Trigger>) {
  return <DialogPrimitive.Trigger data-slot="dialog-trigger" {...props} />;
}

function DialogPortal(props: ComponentProps<typeof DialogPrimitive.Portal>) {
  return <DialogPrimitive.Portal data-slot="dialog-portal" {...props} />;
}

function DialogClose(props: ComponentProps<typeof DialogPrimitive.Close>) {
  return <DialogPrimitive.Close data-slot="dialog-close" {...props} />;
}

// The looks shared with the overlaid dialog. Percentages of the fixed box measure against the
// real window at every density.
const overlayClass = "fixed inset-0 z-50 bg-black/50";
const contentClass =
  "bg-background fixed top-[50%] left-[50%] z-50 grid max-h-[calc(100%-2rem)] w-full max-w-[calc(100%-2rem)] translate-x-[-50%] translate-y-[-50%] gap-4 overflow-y-auto rounded-lg border p-6 shadow-lg sm:max-w-lg";

function DialogOverlay({ className, ...props }: ComponentProps<typeof DialogPrimitive.Overlay>) {
  return <DialogPrimitive.Overlay data-slot="dialog-overlay" className={cn(overlayClass, className)} {...props} />;
}

function DialogCornerClose() {
  return (
    <DialogPrimitive.Close
      data-slot="dialog-close"
      className="ring-offset-background focus:ring-ring absolute top-4 right-4 rounded-xs opacity-70 hover:opacity-100 focus:ring-2 focus:ring-offset-2 focus:outline-hidden disabled:pointer-events-none [&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4"
    >
      <XIcon />
      <span className="sr-only">Close</span>
    </DialogPrimitive.Close>
  );
}

// The library gives the focus back only to a dialog's trigger, and many dialogs here have none
// (a question asked from a row, a viewer opened from a chip): closed, they would leave the focus
// on the page's body, where the row the user was in no longer hears it leave. So every dialog
// notes what held the focus as it opens, before it moves the focus into itself, and gives it
// back there once closed (or taken away), unless the focus has gone somewhere of its own.
function useFocusReturn(onCloseAutoFocus: ((e: Event) => void) | undefined) {
  const opener = useRef<HTMLElement | null>(null);
  const mounted = useCallback((el: HTMLDivElement | null) => {
    if (!el) return;
    const active = document.activeElement;
    // A menu's item is gone once the menu closes: the menu's own button stands for it.
    const menu = active?.closest('[role="menu"][aria-labelledby]');
    const trigger = menu ? document.getElementById(menu.getAttribute("aria-labelledby")!) : null;
    const back = trigger ?? active;
    opener.current = back instanceof HTMLElement && back !== document.body ? back : null;
  }, []);
  const closed = useCallback(
    (e: Event) => {
      onCloseAutoFocus?.(e);
      if (e.defaultPrevented) return;
      const back = opener.current;
      const now = document.activeElement;
      const lost = now === null || now === document.body || now.closest('[role="dialog"][data-state="closed"]') !== null;
      if (!lost || !back?.isConnected) return;
      e.preventDefault();
      back.focus({ preventScroll: true });
    },
    [onCloseAutoFocus],
  );
  return useMemo(() => ({ ref: mounted, onCloseAutoFocus: closed }), [mounted, closed]);
}

function DialogContent({
  className,
  children,
  showCloseButton = true,
  onCloseAutoFocus,
  ...props
}: ComponentProps<typeof DialogPrimitive.Content> & { showCloseButton?: boolean }) {
  const focusReturn = useFocusReturn(onCloseAutoFocus);
  return (
    <DialogPortal>
      <DialogOverlay />
      <DialogPrimitive.Content data-slot="dialog-content" className={cn(contentClass, className)} {...props} {...focusReturn}>
        {children}
        {showCloseButton && <DialogCornerClose />}
      </DialogPrimitive.Content>
    </DialogPortal>
  );
}

function DialogHeader({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="dialog-header"
      className={cn("flex flex-col gap-2 text-center sm:text-left", className)}
      {...props}
    />
  );
}

function DialogFooter({ className, ...props }: ComponentProps<"div">) {
  return (
    <div
      data-slot="dialog-footer"
      className={cn("flex flex-col-reverse gap-2 sm:flex-row sm:justify-end", className)}
      {...props}
    />
  );
}

function DialogTitle({ className, ...props }: ComponentProps<typeof DialogPrimitive.Title>) {
  return (
    <DialogPrimitive.Title
      data-slot="dialog-title"
      className={cn("text-lg leading-none font-semibold", className)}
      {...props}
    />
  );
}

function DialogDescription({ className, ...props }: ComponentProps<typeof DialogPrimitive.Description>) {
  return (
    <DialogPrimitive.Description
      data-slot="dialog-description"
      className={cn("text-muted-foreground text-sm", className)}
      {...props}
    />
  );
}

export {
  useFocusReturn,
  contentClass as dialogContentClass,
  overlayClass as dialogOverlayClass,
  Dialog,
  DialogClose,
  DialogContent,
  DialogCornerClose,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogOverlay,
  DialogPortal,
  DialogTitle,
  DialogTrigger,
};
