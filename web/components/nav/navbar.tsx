"use client";

import { ArrowLeft, Keyboard, LogOut, User as UserIcon } from "lucide-react";
import { usePathname, useRouter } from "next/navigation";
import { useEffect, useState } from "react";
import { toast } from "sonner";

import { APP_VERSION } from "@/components/frame/app-version";
import { PageLink } from "@/components/nav/page-link";
import { Button } from "@/components/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { AppLogger } from "@/lib/logger";
import { formatError, getCurrentUser, logout } from "@/lib/server-api";
import { formatCombo } from "@/lib/shortcuts/combo";
import { openShortcutsDialog } from "@/lib/shortcuts/engine";
import { clearShortcuts, useShortcutBindings } from "@/lib/shortcuts/store";

import { ActionInboxSlot, ActivitySlot } from "./navbar-slots";
import { ThemeMenu } from "./theme-menu";
import { YearSelect } from "./year-select";

interface ShownUser {
  name: string;
  role: string;
}

export function shortcutsButtonTooltip(binding: string | undefined): string {
  return binding ? `Keyboard Shortcuts (${formatCombo(binding)})` : "Keyboard Shortcuts";
}

// The signed-in user with the sign-out button: asked again on every route change, so a sign-in
// shows, while the rest of the bar stays as it is.
function NavbarUser() {
  const pathname = usePathname();
  const router = useRouter();
  const [user, setUser] = useState<ShownUser | null>(null);

  useEffect(() => {
    let active = true;
    getCurrentUser()
      .then((u) => {
        // The same user again leaves the block as it is.
        if (active && u) setUser((shown) => (shown?.name === u.name && shown.role === u.role ? shown : u));
      })
      .catch((err) => AppLogger.error("Error fetching user:", err));
    return () => {
      active = false;
    };
  }, [pathname]);

  const signOut = async () => {
    try {
      await logout();
      clearShortcuts();
      setUser(null);
      toast.success("Logged out successfully");
      router.push("/login");
    } catch (err) {
      toast.error(formatError(err));
    }
  };

  if (!user) return null;
  return (
    <div data-slot="navbar-user" className="flex items-center gap-2 text-sm">
      <UserIcon className="size-4" />
      <span>{user.name}</span>
      <span className="text-muted-foreground">({user.role})</span>
      <Button variant="ghost" size="icon-sm" aria-label="Log out" onClick={signOut}>
        <LogOut />
      </Button>
    </div>
  );
}

export function Navbar() {
  const bindings = useShortcutBindings();

  return (
      <header data-slot="navbar" className="flex h-16 shrink-0 items-center justify-between gap-4 border-b px-4">
        <div className="flex items-center gap-3">
          <Button variant="ghost" size="sm" asChild>
            <PageLink href="/">
              <ArrowLeft />
              Back to Home
            </PageLink>
          </Button>
          <Tooltip>
            <TooltipTrigger asChild>
              <PageLink href="/dashboard" data-slot="brand" className="flex items-baseline gap-1">
                <span className="text-xl font-bold">VELK</span>
                <span className="text-muted-foreground text-xs">v{APP_VERSION}</span>
              </PageLink>
            </TooltipTrigger>
            <TooltipContent>VELK v{APP_VERSION}</TooltipContent>
          </Tooltip>
        </div>
        <div className="flex items-center gap-3">
          <NavbarUser />
          <YearSelect />
          <ActionInboxSlot />
          <ActivitySlot />
          <Tooltip>
            <TooltipTrigger asChild>
              <Button
                variant="ghost"
                size="icon"
                data-slot="shortcuts-button"
                aria-label="Keyboard Shortcuts"
                onClick={openShortcutsDialog}
              >
                <Keyboard />
              </Button>
            </TooltipTrigger>
            <TooltipContent>{shortcutsButtonTooltip(bindings["help.open"])}</TooltipContent>
          </Tooltip>
          <ThemeMenu />
        </div>
      </header>
  );
}
