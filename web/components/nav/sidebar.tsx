"use client";

import { PanelLeftClose, PanelLeftOpen } from "lucide-react";
import { useEffect, useState } from "react";

import { PageLink } from "@/components/nav/page-link";
import { buttonVariants } from "@/components/ui/button";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { formatCombo } from "@/lib/shortcuts/combo";
import { useShortcutBindings } from "@/lib/shortcuts/store";
import { cn } from "@/lib/utils";

import { NAV_SECTIONS, type NavEntry } from "./nav-entries";

export const NARROW_WINDOW_PX = 768;

export function collapsedTooltip(title: string, binding: string | undefined): string {
  return binding ? `${title} (${formatCombo(binding)})` : title;
}

function EntryLink({ entry, collapsed, binding }: { entry: NavEntry; collapsed: boolean; binding?: string }) {
  const Icon = entry.icon;
  const link = (
    <PageLink
      href={entry.href}
      onNavigate={entry.prepare}
      data-slot="sidebar-entry"
      aria-label={collapsed ? entry.title : undefined}
      className={cn(
        buttonVariants({ variant: "ghost" }),
        "h-10 w-full",
        collapsed ? "justify-center px-0" : "justify-start",
      )}
    >
      <Icon />
      {!collapsed && <span>{entry.title}</span>}
    </PageLink>
  );
  if (!collapsed) return link;
  return (
    <Tooltip>
      <TooltipTrigger asChild>{link}</TooltipTrigger>
      <TooltipContent side="right">{collapsedTooltip(entry.title, binding)}</TooltipContent>
    </Tooltip>
  );
}

export function Sidebar() {
  const [collapsed, setCollapsed] = useState(false);
  const bindings = useShortcutBindings();

  // Narrow windows collapse it; it never expands by itself.
  useEffect(() => {
    const check = () => {
      if (window.innerWidth < NARROW_WINDOW_PX) setCollapsed(true);
    };
    check();
    window.addEventListener("resize", check);
    return () => window.removeEventListener("resize", check);
  }, []);

  return (
    <aside
      data-slot="sidebar"
      data-collapsed={collapsed}
      className={cn(
        "bg-sidebar text-sidebar-foreground relative flex h-full shrink-0 flex-col border-r",
        collapsed ? "w-16" : "w-64",
      )}
    >
      <nav className="flex flex-col gap-1 overflow-y-auto p-2">
        {NAV_SECTIONS.map((section, i) => (
          <div key={section.title} className={cn("flex flex-col gap-1", i > 0 && "mt-2 border-t pt-2")}>
            {!collapsed && (
              <h2 className="text-muted-foreground px-3 py-1 text-xs font-semibold tracking-wide uppercase">
                {section.title}
              </h2>
            )}
            {section.entries.map((entry) => (
              <EntryLink key={entry.href} entry={entry} collapsed={collapsed} binding={bindings[entry.shortcut]} />
            ))}
          </div>
        ))}
      </nav>
      <button
        type="button"
        data-slot="sidebar-toggle"
        aria-label={collapsed ? "Expand sidebar" : "Collapse sidebar"}
        onClick={() => setCollapsed((c) => !c)}
        className="bg-background hover:bg-accent absolute top-4 -right-3 z-10 flex size-6 items-center justify-center rounded-full border shadow-xs [&_svg]:size-3.5"
      >
        {collapsed ? <PanelLeftOpen /> : <PanelLeftClose />}
      </button>
    </aside>
  );
}
