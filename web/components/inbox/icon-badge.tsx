// The small count on a top-bar button: "99+" beyond 99, nothing at 0.
import { badgeCount } from "@/lib/activity/entries";
import { cn } from "@/lib/utils";

export function IconBadge({ count, className, slot }: { count: number; className?: string; slot: string }) {
  if (count <= 0) return null;
  return (
    <span
      data-slot={slot}
      className={cn(
        "pointer-events-none absolute -top-1 -right-1 flex h-4 min-w-4 items-center justify-center rounded-full px-1 text-[10px] font-semibold leading-none",
        className,
      )}
    >
      {badgeCount(count)}
    </span>
  );
}
