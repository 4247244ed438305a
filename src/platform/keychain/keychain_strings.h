#pragma once

#include <QString>

// Fixed texts of the credential store.
namespace harklog::strings::keychain {

inline const QString unusable =
    QStringLiteral("パスワード保管庫を使えませんでした（Secret Service が動いているか確かめてください）");

} // namespace harklog::strings::keychain
