import type { ReactNode } from "react";

// The working pages' shell (navigation bar, side bar, working year) plugs in here.
export default function MainLayout({ children }: { children: ReactNode }) {
  return <>{children}</>;
}
