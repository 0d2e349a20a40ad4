"use client";
// A modal dialog that leaves the page's own styles alone, for dialogs opened over a big page: the
// modal Radix dialog turns pointer events off on the body and so restyles every element of the
// page as it opens and again as it closes. Here the overlay alone takes the pointer (pressing it
// closes, as with the modal dialog), Tab keeps looping inside, Escape closes, the page is hidden
// from assistive technology, and focus goes back to what had it before the dialog opened.
import * as DialogPrimitive from "@radix-ui/react-dialog";
import { hideOthers } from "@radix-ui/utils/aria-hidden";
import { useCallback, type ComponentProps } from "react";

import { cn } from "@/lib/utils";

import { dialogContentClass, dialogOverlayClass, DialogCornerClose, useFocusReturn } from "./dialog";

function OverlaidDialog(props: Omit<ComponentProps<typeof DialogPrimitive.Root>, "modal">) {
  return <DialogPrimitive.Root data-slot="dialog" {...props} modal={false} />;
}

function OverlaidDialogContent({ className, children, ...props }: Omit<ComponentProps<typeof DialogPrimitive.Content>, "onCloseAutoFocus" | "onFocusOutside">) {
  const focusReturn = useFocusReturn(undefined);
  const noteOpener = focusReturn.ref;
  // The content mounts as the dialog opens, before it takes the focus (in a passive effect).
  const mounted = useCallback(
    (el: HTMLDivElement | null) => {
      noteOpener(el);
      if (el) return hideOthers(new Set([el]), document.body);
    },
    [noteOpener],
  );
  return (
    <DialogPrimitive.Portal>
      <div data-slot="dialog-overlay" data-state="open" className={dialogOverlayClass} />
      <DialogPrimitive.Content
        ref={mounted}
        data-slot="dialog-content"
        aria-modal="true"
        className={cn(dialogContentClass, className)}
        {...props}
        // Focus stays with the dialog, as the modal one keeps it.
        onFocusOutside={(e) => e.preventDefault()}
        onCloseAutoFocus={focusReturn.onCloseAutoFocus}
      >
        {children}
        <DialogCornerClose />
      </DialogPrimitive.Content>
    </DialogPrimitive.Portal>
  );
}

export { OverlaidDialog, OverlaidDialogContent };
