#pragma once
// The tax authority's distribution files: a signed document or event together with the
// authority's answer to it, as accounting systems import them. The signed elements are cut
// from the stored texts exactly as they stand (a changed blank breaks the signature); only
// the wrapper is new.
#include <QString>

// "<bpeProc>" holding the message's BPe element and the answer's protBPe element, after an
// XML declaration in the message's encoding; empty when the pair cannot form one (no such
// element in either text, or a protocol for another key than `chave`).
QString KvBPeProcText(const QString &mensagem, const QString &retorno, const QString &chave);

// "<procEventoBPe>" holding the message's eventoBPe element and the answer's retEventoBPe
// element; empty when the pair cannot form one (as above).
QString KvProcEventoText(const QString &mensagem, const QString &retorno, const QString &chave);
