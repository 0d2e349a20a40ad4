// Placeholder content for a route whose page is not built yet.
export function PageTitle({ title }: { title: string }) {
  return <h1 className="p-6 text-2xl font-semibold">{title}</h1>;
}
